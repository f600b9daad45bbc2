// Makes the program's branding store when the program is built: reads the plain
// branding texts and the cipher key, enciphers every text that the program
// keeps enciphered, fills the co-brand record, and writes a C++ source file
// with the stored bytes and the key.
//
// Usage: make_branding_store <branding texts file> <key file> <output .cpp file>
// The key file holds the key on its first line.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/branding/BrandingStore.h"
#include "core/branding/CoBrandRecord.h"
#include "tools/brand/BlowfishEncipher.h"
#include "tools/brand/BrandingTextsFile.h"

namespace {

using namespace velkarn::branding;
using velkarn::brandtool::BrandingTexts;
using velkarn::brandtool::CBlowfishEncipher;
using velkarn::brandtool::EncipherText;
using Bytes = std::vector<std::uint8_t>;

// The stored lengths this edition's co-brand record gives its enciphered fields.
constexpr std::size_t kRecordCoBrandNameLength = 56;
constexpr std::size_t kRecordLink0Length = 32;
constexpr std::size_t kRecordLink1Length = 56;

const std::set<std::string, std::less<>> kNames = {
    "product_name",
    "copyright",
    "notice_1",
    "notice_2",
    "default_source_word",
    "default_cobrand_name",
    "address_piece_1",
    "address_piece_2",
    "branding_id",
    "marker",
    "cobrand_name",
    "source_word",
    "partner",
    "link_0",
    "link_1",
};

class CStoreMaker {
public:
    CStoreMaker(const BrandingTexts& texts, const Bytes& key) : m_texts(texts), m_cipher(key) {}

    Bytes Enciphered(std::string_view name, std::size_t storedLength) const {
        try {
            return EncipherText(m_cipher, Text(name), storedLength);
        } catch (const std::invalid_argument& e) {
            throw std::runtime_error(std::string(name) + ": " + e.what());
        }
    }

    const std::string& Text(std::string_view name) const { return m_texts.find(name)->second; }

    Bytes Record() const {
        Bytes record(cobrand::kRecordSize, 0);
        PutEnciphered(record, cobrand::kBrandingId, "branding_id", cobrand::kBrandingId.size);
        PutPlain(record, cobrand::kMarker, "marker");
        record[cobrand::kCoBrandNamePresentAt] = cobrand::kPresent;
        record[cobrand::kCoBrandNameLengthAt] = kRecordCoBrandNameLength;
        record[cobrand::kLink0PresentAt] = cobrand::kPresent;
        record[cobrand::kLink0LengthAt] = kRecordLink0Length;
        record[cobrand::kLink1PresentAt] = cobrand::kPresent;
        record[cobrand::kLink1LengthAt] = kRecordLink1Length;
        PutPlain(record, cobrand::kSourceWord, "source_word");
        PutEnciphered(record, cobrand::kCoBrandName, "cobrand_name", kRecordCoBrandNameLength);
        PutPlain(record, cobrand::kPartner, "partner");
        PutEnciphered(record, cobrand::kLink0, "link_0", kRecordLink0Length);
        PutEnciphered(record, cobrand::kLink1, "link_1", kRecordLink1Length);
        return record;
    }

private:
    void PutEnciphered(Bytes& record, cobrand::Field field, std::string_view name,
                       std::size_t storedLength) const {
        // A length is one byte in the record and must stay inside its field.
        if (storedLength > field.size || storedLength > 255)
            throw std::runtime_error(std::string(name) + ": stored length does not fit its field");
        const Bytes stored = Enciphered(name, storedLength);
        std::copy(stored.begin(), stored.end(),
                  record.begin() + static_cast<std::ptrdiff_t>(field.offset));
    }

    void PutPlain(Bytes& record, cobrand::Field field, std::string_view name) const {
        const std::string& text = Text(name);
        // Keep room for the zero byte that ends the text.
        if (text.size() >= field.size || text.find('\0') != std::string::npos)
            throw std::runtime_error(std::string(name) + ": longer than " +
                                     std::to_string(field.size - 1) + " bytes");
        std::copy(text.begin(), text.end(),
                  record.begin() + static_cast<std::ptrdiff_t>(field.offset));
    }

    const BrandingTexts& m_texts;
    CBlowfishEncipher m_cipher;
};

Bytes ParseKey(std::string_view key) {
    const bool valid = key.size() == kKeyLength && std::all_of(key.begin(), key.end(), [](char c) {
                           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                       });
    if (!valid)
        throw std::runtime_error("the key must be 8 capital letters or digits");
    return Bytes(key.begin(), key.end());
}

void CheckNames(const BrandingTexts& texts) {
    for (const auto& [name, value] : texts) {
        if (!kNames.contains(name))
            throw std::runtime_error("unknown text: " + name);
    }
    for (const std::string& name : kNames) {
        if (!texts.contains(name))
            throw std::runtime_error("missing text: " + name);
    }
}

void WriteArray(std::ostream& out, std::string_view name, const Bytes& bytes) {
    out << "constexpr std::array<std::uint8_t, " << bytes.size() << "> " << name << " = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X,", bytes[i]);
        out << (i % 12 == 0 ? "\n    " : " ") << hex;
    }
    out << "\n};\n\n";
}

std::string MakeSource(const BrandingTexts& texts, const Bytes& key) {
    const CStoreMaker maker(texts, key);
    std::ostringstream out;
    out << "// Made by make_branding_store from the branding texts and the cipher key\n"
           "// when the program is built. Do not edit.\n\n"
           "#include <array>\n"
           "#include <cstdint>\n\n"
           "#include \"core/branding/BrandingStore.h\"\n\n"
           "namespace velkarn::branding {\n\n"
           "namespace {\n\n";
    WriteArray(out, "kKey", key);
    WriteArray(out, "kProductName", maker.Enciphered("product_name", kProductNameLength));
    WriteArray(out, "kCopyright", maker.Enciphered("copyright", kCopyrightLength));
    WriteArray(out, "kNoticeText1", maker.Enciphered("notice_1", kNoticeText1Length));
    WriteArray(out, "kNoticeText2", maker.Enciphered("notice_2", kNoticeText2Length));
    WriteArray(out, "kDefaultSourceWord",
               maker.Enciphered("default_source_word", kDefaultSourceWordLength));
    WriteArray(out, "kDefaultCoBrandName",
               maker.Enciphered("default_cobrand_name", kDefaultCoBrandNameLength));
    WriteArray(out, "kAddressPiece1", maker.Enciphered("address_piece_1", kAddressPieceLength));
    WriteArray(out, "kAddressPiece2", maker.Enciphered("address_piece_2", kAddressPieceLength));
    WriteArray(out, "kCoBrandRecord", maker.Record());
    out << "}  // namespace\n\n"
           "const BrandingStore& ProgramBrandingStore() {\n"
           "    static const BrandingStore store{kKey, kProductName, kCopyright, kNoticeText1,\n"
           "        kNoticeText2, kDefaultSourceWord, kDefaultCoBrandName, kAddressPiece1,\n"
           "        kAddressPiece2, kCoBrandRecord};\n"
           "    return store;\n"
           "}\n\n"
           "}  // namespace velkarn::branding\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr
            << "usage: make_branding_store <branding texts file> <key file> <output .cpp file>\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in)
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        const BrandingTexts texts = velkarn::brandtool::ReadBrandingTexts(in);
        CheckNames(texts);
        std::ifstream keyFile(argv[2], std::ios::binary);
        std::string key;
        if (!std::getline(keyFile, key))
            throw std::runtime_error(std::string("cannot read ") + argv[2]);
        if (!key.empty() && key.back() == '\r')
            key.pop_back();
        const std::string source = MakeSource(texts, ParseKey(key));

        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out << source;
        out.close();
        if (!out) {
            std::remove(argv[3]);
            throw std::runtime_error(std::string("cannot write ") + argv[3]);
        }
    } catch (const std::exception& e) {
        std::cerr << "make_branding_store: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
