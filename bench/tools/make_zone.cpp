// Writes a zone-like corpus, gzipped: make_zone LINES [SEED] > zone.gz
//
// The delegations of a top-level zone as a registry ships them: a $ORIGIN and
// $TTL header, an SOA record over several lines, then for each delegated name
// (the names of bench/Corpus.h, cleaned of "http://", "www." and slashes) two
// to four NS records, the later ones often with the owner left blank, DS
// records for some (a few over several lines in parentheses), glue addresses
// for a few name servers, comments now and then. Names under the current
// origin are written relative to it, others absolute; the origin changes
// between "COM." and "NET." every 2^20 names. Exactly LINES lines; the same
// seed gives the same bytes.

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Corpus.h"

namespace {

class GzipOut {
public:
    GzipOut() {
        // Level 1: the corpus is written once and read many times; speed counts here.
        if (deflateInit2(&m_z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            std::exit(1);
        m_out.resize(1 << 20);
    }
    void Write(std::string_view text, int flush = Z_NO_FLUSH) {
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        m_z.avail_in = static_cast<uInt>(text.size());
        do {
            m_z.next_out = reinterpret_cast<Bytef*>(m_out.data());
            m_z.avail_out = static_cast<uInt>(m_out.size());
            if (deflate(&m_z, flush) == Z_STREAM_ERROR)
                std::exit(1);
            const size_t n = m_out.size() - m_z.avail_out;
            if (std::fwrite(m_out.data(), 1, n, stdout) != n)
                std::exit(1);
        } while (m_z.avail_out == 0 || (flush == Z_FINISH && m_z.avail_in > 0));
    }
    void Finish() {
        Write({}, Z_FINISH);
        deflateEnd(&m_z);
    }

private:
    z_stream m_z{};
    std::string m_out;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_zone LINES [SEED] > zone.gz\n");
        return 2;
    }
    const uint64_t lines = std::strtoull(argv[1], nullptr, 10);
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    velkarn::bench::CorpusGenerator gen(seed);
    GzipOut gz;
    std::string buf;
    uint64_t written = 0;
    auto line = [&](std::string_view text) {
        if (written == lines)
            return;
        buf += text;
        buf += '\n';
        ++written;
        if (buf.size() >= (1 << 20)) {
            gz.Write(buf);
            buf.clear();
        }
    };

    line("; a generated zone-like corpus for the velkarn benchmarks");
    line("$ORIGIN COM.");
    line("$TTL 172800");
    line("@ IN SOA A.NIC.EXAMPLE. HOSTMASTER.NIC.EXAMPLE. (");
    line("\t\t1700000000 ; serial");
    line("\t\t1800 900 604800 86400 )");
    line("@ NS A.NIC.EXAMPLE.");
    line("@ NS B.NIC.EXAMPLE.");

    std::string_view origin = "COM";
    std::string name;
    std::string owner;
    std::string text;
    static constexpr std::string_view hex = "0123456789ABCDEF";
    auto digest = [&](std::string& out, size_t n) {
        for (size_t i = 0; i < n; ++i)
            out += hex[gen.Below(16)];
    };
    for (uint64_t n = 0; written < lines; ++n) {
        if (n > 0 && n % (1 << 20) == 0) {
            origin = origin == "COM" ? "NET" : "COM";
            line("$ORIGIN " + std::string(origin) + ".");
        }
        if (n % 4096 == 0)
            line("; delegations " + std::to_string(n) + " on");

        name.clear();
        gen.AppendName(name);
        std::string_view v = name;
        if (v.substr(0, 7) == "http://" || v.substr(0, 7) == "HTTP://")
            v.remove_prefix(7);
        if (v.substr(0, 4) == "www." || v.substr(0, 4) == "WWW.")
            v.remove_prefix(4);
        while (!v.empty() && v.back() == '/')
            v.remove_suffix(1);
        // Under the origin a name is written relative to it, elsewhere absolute.
        owner.assign(v);
        const size_t dot = owner.rfind('.');
        std::string ext = dot == std::string::npos ? std::string() : owner.substr(dot + 1);
        for (char& c : ext)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
        if (ext == origin)
            owner.resize(dot);
        else
            owner += '.';

        const size_t ns = 2 + gen.Below(3);
        for (size_t i = 0; i < ns; ++i) {
            text.clear();
            if (i == 0 || gen.Below(2) == 0)
                text += owner;
            text += "\tNS\tNS";
            text += std::to_string(i + 1);
            text += ".HOST";
            text += std::to_string(gen.Below(5000));
            text += ".NET.";
            if (gen.Below(200) == 0)
                text += " ; moved";
            line(text);
        }
        if (gen.Below(100) < 15) {
            const size_t ds = 1 + gen.Below(2);
            for (size_t i = 0; i < ds; ++i) {
                text = owner + "\tDS\t" + std::to_string(gen.Below(65536)) + " 8 2 ";
                if (gen.Below(100) < 5) {
                    text += "(";
                    line(text);
                    text = "\t\t\t";
                    digest(text, 32);
                    line(text);
                    text = "\t\t\t";
                    digest(text, 32);
                    text += " )";
                } else {
                    digest(text, 64);
                }
                line(text);
            }
        }
        if (gen.Below(100) < 5) {
            text = "NS1." + owner + "\tA\t192.0.2." + std::to_string(gen.Below(256));
            line(text);
        }
    }
    gz.Write(buf);
    gz.Finish();
    return std::fflush(stdout) == 0 ? 0 : 1;
}
