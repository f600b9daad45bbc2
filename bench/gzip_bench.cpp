// Decompressing gzip input as the name readers read it: 1 MiB at a time
// through an std::istream over GzipSource (ISA-L's inflate), against zlib's
// inflate (the baseline) fed and drained in the same pieces. The text is
// 5,000,000 corpus names, one a line, gzipped by zlib at its default level 6
// and at level 1. x_zlib is GzipSource's time over zlib's in the same
// iteration (below 1: faster); MBps is GzipSource's text megabytes a second.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Corpus.h"
#include "core/input/GzipSource.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kPiece = size_t{1} << 20;

const std::string& Text() {
    static const std::string text = velkarn::bench::MakeCorpusLines(5'000'000);
    return text;
}

std::string Compress(const std::string& text, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

const std::string& Compressed(int level) {
    static const std::string level6 = Compress(Text(), 6);
    static const std::string level1 = Compress(Text(), 1);
    return level == 1 ? level1 : level6;
}

// zlib's inflate over the same pieces: 256 KiB of input, 1 MiB of output.
size_t ZlibRead(const std::string& gz, std::vector<char>& out) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    size_t pos = 0;
    size_t total = 0;
    for (;;) {
        if (z.avail_in == 0 && pos < gz.size()) {
            const size_t n = std::min<size_t>(256 << 10, gz.size() - pos);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data() + pos));
            z.avail_in = static_cast<uInt>(n);
            pos += n;
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        total += out.size() - z.avail_out;
        benchmark::DoNotOptimize(out.data());
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK)
            throw std::runtime_error("inflate");
    }
    inflateEnd(&z);
    return total;
}

size_t SourceRead(const std::string& gz, std::vector<char>& out) {
    velkarn::GzipSource source{std::string_view(gz)};
    std::istream in(&source);
    size_t total = 0;
    for (;;) {
        in.read(out.data(), static_cast<std::streamsize>(out.size()));
        total += static_cast<size_t>(in.gcount());
        benchmark::DoNotOptimize(out.data());
        if (in.bad())
            throw std::runtime_error(source.Error());
        if (in.eof())
            break;
    }
    return total;
}

void BM_Decompress(benchmark::State& state) {
    const std::string& gz = Compressed(static_cast<int>(state.range(0)));
    std::vector<char> out(kPiece);
    double ours = 0;
    double zlib = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const size_t a = ZlibRead(gz, out);
        const auto t1 = Clock::now();
        const size_t b = SourceRead(gz, out);
        const auto t2 = Clock::now();
        if (a != Text().size() || b != Text().size())
            state.SkipWithError("wrong length");
        zlib += std::chrono::duration<double>(t1 - t0).count();
        const double s = std::chrono::duration<double>(t2 - t1).count();
        ours += s;
        state.SetIterationTime(s);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["gz_MB"] = static_cast<double>(gz.size()) / 1e6;
    state.counters["MBps"] = static_cast<double>(Text().size()) / 1e6 / (ours / n);
    state.counters["zlib_MBps"] = static_cast<double>(Text().size()) / 1e6 / (zlib / n);
    state.counters["x_zlib"] = ours / zlib;
}

}  // namespace

BENCHMARK(BM_Decompress)
    ->Arg(6)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_MAIN();
