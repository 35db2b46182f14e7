// The PNG writer's choice measured: a picture (a binary PPM, such as
// rotation-render -o p.ppm writes) encoded by libpng with each zlib level
// and row filter, in memory, the fastest of RUNS runs each; prints level,
// filter, strategy, milliseconds and bytes (bench/README.md, "PNG").
//   build-perf/bench/png_levels p.ppm [RUNS]
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Collects one encoded PNG in memory. Encode makes a new one for every run, so each timing
// includes the growth of this vector from empty.
struct TSink {
    std::vector<unsigned char> bytes;
};

void Append(png_structp png, png_bytep data, png_size_t size)
{
    // The pointer is the sink that Encode gave to png_set_write_fn. libpng delivers the file in
    // pieces, so each is added at the end.
    auto *sink = static_cast<TSink *>(png_get_io_ptr(png));
    sink->bytes.insert(sink->bytes.end(), data, data + size);
}

// Passed instead of null, because libpng would then fall back on its own flush, which takes the io
// pointer for a FILE.
void NoFlush(png_structp) {}

// Blue-green-red rows padded to 4 bytes, as the renderer's raster holds them.
struct TPicture {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<unsigned char> bytes;
};

// Accepts only a P6 header with a maximum of 255, one byte per sample. A row that ends early makes
// it return false, with p partly filled.
bool ReadPpm(const char *name, TPicture &p)
{
    FILE *f = std::fopen(name, "rb");
    int max = 0;
    // fgetc takes the single whitespace byte after the maximum; left unread, it would shift every
    // sample by one.
    if (!f || std::fscanf(f, "P6 %d %d %d", &p.width, &p.height, &max) != 3 || max != 255 || std::fgetc(f) == EOF)
        return false;
    // Rounds the row up to a multiple of 4: a width of 5 gives 15 bytes, (15 + 3) / 4 * 4 = 16.
    p.stride = (p.width * 3 + 3) / 4 * 4;
    p.bytes.assign(static_cast<std::size_t>(p.stride) * p.height, 0);
    for (int y = 0; y < p.height; ++y) {
        unsigned char *row = &p.bytes[static_cast<std::size_t>(y) * p.stride];
        if (std::fread(row, 3, static_cast<std::size_t>(p.width), f) != static_cast<std::size_t>(p.width))
            return false;
        for (int x = 0; x < p.width; ++x)
            std::swap(row[3 * x], row[3 * x + 2]);
    }
    std::fclose(f);
    return true;
}

// A negative strategy leaves the choice to libpng. The settings must come before the first row,
// where compression starts.
std::size_t Encode(const TPicture &p, int level, int filters, int strategy)
{
    TSink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &sink, Append, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_compression_level(png, level);
    if (strategy >= 0)
        png_set_compression_strategy(png, strategy);
    png_write_info(png, info);
    // Rows are stored blue first; libpng swaps them back as it writes, leaving p unchanged.
    png_set_bgr(png);
    for (int y = 0; y < p.height; ++y)
        png_write_row(png, &p.bytes[static_cast<std::size_t>(y) * p.stride]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return sink.bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    TPicture picture;
    if (argc < 2 || !ReadPpm(argv[1], picture)) {
        std::fprintf(stderr, "usage: png_levels PICTURE.ppm [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const struct {
        const char *name;
        int filters;
    } filters[] = {{"none", PNG_FILTER_NONE},
                   {"sub", PNG_FILTER_SUB},
                   {"up", PNG_FILTER_UP},
                   {"paeth", PNG_FILTER_PAETH},
                   {"all", PNG_ALL_FILTERS}};
    const struct {
        const char *name;
        int strategy;
    } strategies[] = {{"libpng's", -1}, {"rle", Z_RLE}};
    // 2 strategies, 9 levels and 5 filters give 90 lines of output.
    for (const auto &s : strategies)
        for (int level = 1; level <= 9; ++level)
            for (const auto &f : filters) {
                // Other load on the machine can only lengthen a run, so the minimum is kept. The
                // size is the same in each run, so the last one serves.
                double best = 1e9;
                std::size_t size = 0;
                for (int r = 0; r < runs; ++r) {
                    const auto start = std::chrono::steady_clock::now();
                    size = Encode(picture, level, f.filters, s.strategy);
                    const std::chrono::duration<double, std::milli> spent =
                        std::chrono::steady_clock::now() - start;
                    best = std::min(best, spent.count());
                }
                std::printf("%d\t%s\t%s\t%.2f ms\t%zu\n", level, f.name, s.name, best, size);
            }
}
