#include "color_key_rows.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace wm {

namespace {

const QRgb kRgbMask = 0x00ffffff;

// Both 32-bit RGB formats share the 0xAARRGGBB word; others are converted once.
bool readsInPlace(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
           || image.format() == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

void scanKeptRuns(const QRgb *pixels, int width, int offset, QRgb key, std::vector<KeptRun> &out)
{
    key &= kRgbMask;
    int x = 0;
    while (x < width) {
        while (x < width && (pixels[x] & kRgbMask) == key)
            ++x;
        if (x == width)
            break;
        const int begin = x;
        while (x < width && (pixels[x] & kRgbMask) != key)
            ++x;
        out.push_back({begin + offset, x + offset});
    }
}

void ColorKeyRows::scan(const QImage &image, QRgb key, int top, int bottom)
{
    const QImage converted = readsInPlace(image) ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    const QImage &source = readsInPlace(image) ? image : converted;
    rows_.resize(std::size_t(std::max(0, source.height())));
    top = std::max(top, 0);
    bottom = std::min(bottom, source.height());
    key &= kRgbMask;
    const int width = source.width();
    const std::size_t rowBytes = std::size_t(width) * sizeof(QRgb);
    for (int y = top; y < bottom; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        std::vector<Run> &runs = rows_[std::size_t(y)];
        // A row equal to the one above has its runs; most rows of a strip do.
        if (y > top && std::memcmp(row, source.constScanLine(y - 1), rowBytes) == 0) {
            runs = rows_[std::size_t(y) - 1];
            continue;
        }
        runs.clear();
        scanKeptRuns(row, width, 0, key, runs);
    }
}

void ColorKeyRows::scanSpan(const QImage &part, const QPoint &at, QRgb key)
{
    const QImage converted = readsInPlace(part) ? QImage() : part.convertToFormat(QImage::Format_RGB32);
    const QImage &source = readsInPlace(part) ? part : converted;
    key &= kRgbMask;
    const int left = at.x();
    const int right = at.x() + source.width();
    for (int y = 0; y < source.height(); ++y) {
        const int rowIndex = at.y() + y;
        if (rowIndex < 0 || rowIndex >= int(rows_.size()))
            continue;
        std::vector<Run> &runs = rows_[std::size_t(rowIndex)];
        std::vector<Run> &rebuilt = spare_;
        rebuilt.clear();
        auto keep = [&rebuilt](Run run) {
            if (run.begin >= run.end)
                return;
            if (!rebuilt.empty() && rebuilt.back().end == run.begin)
                rebuilt.back().end = run.end;  // meets the run before it: one run
            else
                rebuilt.push_back(run);
        };
        std::size_t i = 0;
        for (; i < runs.size() && runs[i].begin < left; ++i)
            keep({runs[i].begin, std::min(runs[i].end, left)});
        const std::size_t fresh = rebuilt.size();
        scanKeptRuns(reinterpret_cast<const QRgb *>(source.constScanLine(y)), source.width(), left, key, rebuilt);
        if (fresh > 0 && rebuilt.size() > fresh && rebuilt[fresh - 1].end == rebuilt[fresh].begin) {
            rebuilt[fresh - 1].end = rebuilt[fresh].end;
            rebuilt.erase(rebuilt.begin() + std::ptrdiff_t(fresh));
        }
        for (i = 0; i < runs.size(); ++i)
            if (runs[i].end > right)
                keep({std::max(runs[i].begin, right), runs[i].end});
        std::swap(runs, rebuilt);
    }
}

void ColorKeyRows::clear() { rows_.clear(); }

std::vector<QRect> ColorKeyRows::rects() const
{
    std::vector<QRect> out;
    out.reserve(lastCount_);
    const std::size_t height = rows_.size();
    std::size_t y = 0;
    while (y < height) {
        if (rows_[y].empty()) {  // most rows of a strip keep nothing
            ++y;
            continue;
        }
        const std::size_t top = y;
        while (++y < height && rows_[y] == rows_[top]) {
        }
        for (const Run &run : rows_[top])
            out.emplace_back(run.begin, int(top), run.end - run.begin, int(y - top));
    }
    lastCount_ = out.size();
    return out;
}

}  // namespace wm
