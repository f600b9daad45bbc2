// Writes two days of a registry's zone, plain text:
//   make_registry_zones OWNERS YESTERDAY TODAY
//
// Each delegated owner is written by its full name on every line of its own,
// fields apart by tabs, as registries ship them: two to four NS records, a
// DS record for every tenth, and for every twenty-fifth its own name servers
// beneath it with their glue (an A and an AAAA record each, owners of their
// own). A $ORIGIN and $TTL header and an SOA record start each file.
// Yesterday holds owners 0..OWNERS-1; today leaves out every hundredth of
// them and adds OWNERS/100 owners never seen before, one after every hundred,
// so that 1% of the owners changed each way. The owner names are distinct
// (their number in base 35 is part of them) and hold no "w", so that no
// cleaning step makes two of them one. The same OWNERS give the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The name of owner i, without the zone's suffix: a few letters drawn from
// i, then i in base 35.
void OwnerName(uint64_t i, std::string& out) {
    static const char letters[] = "abcdefghijklmnopqrstuvxyz";  // no w
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvxyz";
    out.clear();
    uint64_t x = i * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL;
    x ^= x >> 29;
    const unsigned k = 3 + static_cast<unsigned>(x % 7);
    for (unsigned j = 0; j < k; ++j) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        out.push_back(letters[(x >> 33) % 25]);
    }
    char tail[16];
    int n = 0;
    uint64_t v = i;
    do {
        tail[n++] = digits[v % 35];
        v /= 35;
    } while (v);
    while (n)
        out.push_back(tail[--n]);
}

const char* Extension(uint64_t i) {
    static const char* const ext[] = {"com", "com", "com", "com", "net", "org", "info", "shop"};
    return ext[(i * 2654435761u >> 7) % 8];
}

void Header(std::FILE* f) {
    std::fputs(
        "$ORIGIN .\n$TTL 86400\n"
        "com.\t86400\tin\tsoa\ta.gtld-servers.net. nstld.verisign-grs.com. 1700000000 1800 900 "
        "604800 86400\n"
        "com.\t172800\tin\tns\ta.gtld-servers.net.\n",
        f);
}

void Owner(std::FILE* f, uint64_t i, std::string& name) {
    OwnerName(i, name);
    const char* ext = Extension(i);
    const unsigned ns = 2 + static_cast<unsigned>(i % 3);
    const bool ownServers = i % 25 == 7;
    for (unsigned k = 0; k < ns; ++k) {
        if (ownServers && k < 2)
            std::fprintf(f, "%s.%s.\t172800\tin\tns\tns%u.%s.%s.\n", name.c_str(), ext, k + 1,
                         name.c_str(), ext);
        else
            std::fprintf(f, "%s.%s.\t172800\tin\tns\tns%u.host%llu.net.\n", name.c_str(), ext,
                         k + 1, static_cast<unsigned long long>(i % 9973));
    }
    if (i % 10 == 3)
        std::fprintf(f, "%s.%s.\t86400\tin\tds\t%llu 13 2 %016llX%016llX\n", name.c_str(), ext,
                     static_cast<unsigned long long>(i % 65535),
                     static_cast<unsigned long long>(i * 0x9E3779B97F4A7C15ULL),
                     static_cast<unsigned long long>(i ^ 0x5DEECE66DULL));
    if (ownServers)
        for (unsigned k = 1; k <= 2; ++k) {
            std::fprintf(f, "ns%u.%s.%s.\t172800\tin\ta\t192.0.%llu.%u\n", k, name.c_str(), ext,
                         static_cast<unsigned long long>(i % 256), k);
            std::fprintf(f, "ns%u.%s.%s.\t172800\tin\taaaa\t2001:db8::%llx:%u\n", k, name.c_str(),
                         ext, static_cast<unsigned long long>(i % 65536), k);
        }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_registry_zones OWNERS YESTERDAY TODAY\n");
        return 2;
    }
    const uint64_t owners = std::strtoull(argv[1], nullptr, 10);
    std::FILE* old = std::fopen(argv[2], "wb");
    std::FILE* now = std::fopen(argv[3], "wb");
    if (!old || !now) {
        std::fprintf(stderr, "cannot create the files\n");
        return 1;
    }
    static char bufOld[1 << 20];
    static char bufNew[1 << 20];
    std::setvbuf(old, bufOld, _IOFBF, sizeof bufOld);
    std::setvbuf(now, bufNew, _IOFBF, sizeof bufNew);
    Header(old);
    Header(now);
    std::string name;
    uint64_t added = owners;  // the numbers of today's new owners follow yesterday's
    for (uint64_t i = 0; i < owners; ++i) {
        Owner(old, i, name);
        if (i % 100 != 0)
            Owner(now, i, name);
        if (i % 100 == 99)
            Owner(now, added++, name);
    }
    if (std::fclose(old) != 0 || std::fclose(now) != 0) {
        std::fprintf(stderr, "write error\n");
        return 1;
    }
    return 0;
}
