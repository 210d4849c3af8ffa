// SPDX-License-Identifier: GPL-3.0-or-later
#include "color_key_rows.h"

#include "ink.h"
#include "scene.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace wm {

namespace {

const QRgb kRgbMask = 0x00ffffff;
const std::uint32_t kNoRow = ~std::uint32_t(0);  // no row: before the first of a run

// Both 32-bit RGB formats share the 0xAARRGGBB word; others are converted once.
bool readsInPlace(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
           || image.format() == QImage::Format_ARGB32_Premultiplied;
}

// Adds [begin, end) to runs (sorted, apart), joining runs it meets.
void addRun(std::vector<KeptRun> &runs, int begin, int end)
{
    // Callers pass clipped intersections, which may be empty or even reversed; both are ignored
    // here.
    if (begin >= end)
        return;
    // The first run ending at or after begin. The comparison is strict, so a run that merely
    // touches is joined too: adding [5, 8) to [2, 5) gives [2, 8). Runs must never touch, since
    // rows are compared run by run.
    auto first = std::lower_bound(runs.begin(), runs.end(), begin,
                                  [](const KeptRun &run, int x) { return run.end < x; });
    auto last = first;
    while (last != runs.end() && last->begin <= end) {
        begin = std::min(begin, last->begin);
        end = std::max(end, last->end);
        ++last;
    }
    // erase may move the elements, so its return value is the insertion point that keeps the runs
    // sorted; when no run was met it erases nothing.
    first = runs.erase(first, last);
    runs.insert(first, {begin, end});
}

// Takes [begin, end) out of runs.
void removeRun(std::vector<KeptRun> &runs, int begin, int end)
{
    if (begin >= end)
        return;
    for (std::size_t i = 0; i < runs.size();) {
        KeptRun &run = runs[i];
        if (run.end <= begin || run.begin >= end) {
            ++i;
        } else if (run.begin < begin && run.end > end) {
            // The range lies strictly inside one run, which splits: taking [4, 6) out of [2, 9)
            // leaves [2, 4) and [6, 9). The right piece is built first because insert may
            // reallocate and leave run dangling. Runs are apart, so no other run can meet the
            // range.
            const KeptRun right{end, run.end};
            run.end = begin;
            runs.insert(runs.begin() + std::ptrdiff_t(i) + 1, right);
            return;
        } else if (run.begin < begin) {
            run.end = begin;
            ++i;
        } else if (run.end > end) {
            run.begin = end;
            ++i;
        } else {
            // i stays put, because the next run has moved into this slot.
            runs.erase(runs.begin() + std::ptrdiff_t(i));
        }
    }
}

std::size_t hashRuns(const std::vector<KeptRun> &runs)
{
    std::size_t hash = runs.size();
    for (const KeptRun &run : runs)
        hash = (hash * 1000003u) ^ (std::size_t(std::uint32_t(run.begin)) << 16) ^ std::size_t(std::uint32_t(run.end));
    return hash;
}

// What an item paints on row y, cut to its clip: paint(begin, end) for each
// run (possibly empty ones), nothing when the item misses the row.
template <typename Paint>
void itemRuns(const SceneItem &item, int y, Paint &&paint)
{
    if (y < item.rect.top() || y > item.rect.bottom())
        return;
    if (item.kind == SceneItem::Kind::Fill) {
        // QRect::right() is inclusive while runs are half-open, hence the + 1.
        paint(item.rect.left(), item.rect.right() + 1);
        return;
    }
    const Ink &ink = *item.ink;
    // Ink rows count from the top of its box: with y = 30, at.y() = 32 and a box top of -8, this
    // is row 6.
    const int row = y - item.at.y() - ink.box.top();
    if (row < 0 || row >= ink.box.height())
        return;
    const int clipLeft = item.rect.left(), clipRight = item.rect.right() + 1;
    for (int i = ink.rowStart[std::size_t(row)]; i < ink.rowStart[std::size_t(row) + 1]; ++i) {
        const KeptRun &run = ink.runs[std::size_t(i)];
        // A run wholly outside the clip comes out with begin past end, so paint must accept such
        // pairs.
        paint(std::max(run.begin + item.at.x(), clipLeft), std::min(run.end + item.at.x(), clipRight));
    }
}

}  // namespace

// Runs are appended without looking at what out already holds, so a caller whose earlier runs may
// touch the first new one has to join them itself, as scanSpan does.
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

ColorKeyRows::Id ColorKeyRows::intern(const std::vector<Run> &runs)
{
    if (runs.empty())
        return 0;
    const std::size_t hash = hashRuns(runs);
    for (auto [it, end] = byHash_.equal_range(hash); it != end; ++it)
        if (lists_[it->second] == runs)
            return it->second;
    const Id id = Id(lists_.size());
    lists_.push_back(runs);
    byHash_.emplace(hash, id);
    return id;
}

void ColorKeyRows::setRow(std::size_t y, Id id)
{
    if (rows_[y] != id) {
        rows_[y] = id;
        ++version_;
    }
}

// Rows that no row names any more are dropped once they outnumber the rows.
void ColorKeyRows::dropUnused()
{
    if (lists_.size() <= rows_.size() + 64)
        return;
    std::vector<Id> renamed(lists_.size(), kNoRow);
    std::vector<std::vector<Run>> kept(1);
    renamed[0] = 0;
    for (Id &id : rows_) {
        if (renamed[id] == kNoRow) {
            renamed[id] = Id(kept.size());
            kept.push_back(std::move(lists_[id]));
        }
        id = renamed[id];
    }
    lists_ = std::move(kept);
    byHash_.clear();
    for (Id id = 1; id < lists_.size(); ++id)
        byHash_.emplace(hashRuns(lists_[id]), id);
}

void ColorKeyRows::resize(std::size_t height)
{
    if (rows_.size() != height) {
        rows_.resize(height, 0);
        ++version_;
    }
}

void ColorKeyRows::scan(const QImage &image, QRgb key, int top, int bottom)
{
    const QImage converted = readsInPlace(image) ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    const QImage &source = readsInPlace(image) ? image : converted;
    dropUnused();
    resize(std::size_t(std::max(0, source.height())));
    top = std::max(top, 0);
    bottom = std::min(bottom, source.height());
    key &= kRgbMask;
    const int width = source.width();
    const std::size_t rowBytes = std::size_t(width) * sizeof(QRgb);
    for (int y = top; y < bottom; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        // A row equal to the one above has its runs; most rows of a strip do.
        if (y > top && std::memcmp(row, source.constScanLine(y - 1), rowBytes) == 0) {
            setRow(std::size_t(y), rows_[std::size_t(y) - 1]);
            continue;
        }
        spare_.clear();
        scanKeptRuns(row, width, 0, key, spare_);
        setRow(std::size_t(y), intern(spare_));
    }
}

void ColorKeyRows::scanSpan(const QImage &part, const QPoint &at, QRgb key)
{
    const QImage converted = readsInPlace(part) ? QImage() : part.convertToFormat(QImage::Format_RGB32);
    const QImage &source = readsInPlace(part) ? part : converted;
    dropUnused();
    key &= kRgbMask;
    const int left = at.x();
    const int right = at.x() + source.width();
    for (int y = 0; y < source.height(); ++y) {
        const int rowIndex = at.y() + y;
        if (rowIndex < 0 || rowIndex >= int(rows_.size()))
            continue;
        const std::vector<Run> &runs = lists_[rows_[std::size_t(rowIndex)]];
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
        setRow(std::size_t(rowIndex), intern(rebuilt));
    }
}

void ColorKeyRows::clear()
{
    rows_.clear();
    lists_.assign(1, {});
    byHash_.clear();
    ++version_;
}

void ColorKeyRows::reset(int height)
{
    clear();
    rows_.assign(std::size_t(std::max(0, height)), 0);
}

ColorKeyRows::Id ColorKeyRows::repainted(Id old, const std::vector<Run> &spans, const std::vector<Run> &inside)
{
    spare_ = lists_[old];
    for (const Run &span : spans)
        removeRun(spare_, span.begin, span.end);
    for (const Run &run : inside)
        addRun(spare_, run.begin, run.end);
    return intern(spare_);
}

void ColorKeyRows::paint(const Scene &scene, const std::vector<QRect> &area, QRgb key)
{
    dropUnused();
    key &= kRgbMask;
    std::size_t first = 0;
    while (first < area.size()) {
        // One band: the rectangles of area with the same rows.
        std::size_t last = first;
        spans_.clear();
        while (last < area.size() && area[last].top() == area[first].top()
               && area[last].bottom() == area[first].bottom()) {
            addRun(spans_, area[last].left(), area[last].right() + 1);
            ++last;
        }
        paintBand(scene, std::max(area[first].top(), 0), std::min(area[first].bottom(), int(rows_.size()) - 1),
                  spans_, key);
        first = last;
    }
}

void ColorKeyRows::paintBand(const Scene &scene, int top, int bottom, const std::vector<Run> &spans, QRgb key)
{
    const std::vector<SceneItem> &items = scene.items();
    relevant_.clear();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].rect.bottom() >= top && items[i].rect.top() <= bottom)
            relevant_.push_back(i);
    int y = top;
    while (y <= bottom) {
        // The rows from y on that the same fills cover, and no ink, come out
        // alike: what the items leave there is worked out once, and each
        // distinct row under it is rebuilt once (a bar's edge moving spans
        // many rows, nearly all equal).
        int end = bottom;
        bool inked = false;
        for (const std::size_t index : relevant_) {
            const SceneItem &item = items[index];
            if (item.rect.top() > y) {
                end = std::min(end, item.rect.top() - 1);
            } else if (item.rect.bottom() >= y) {
                end = std::min(end, item.rect.bottom());
                inked = inked || item.kind == SceneItem::Kind::Ink;
            }
        }
        if (inked)
            end = y;
        inside_.clear();
        for (const std::size_t index : relevant_) {
            const SceneItem &item = items[index];
            const bool kept = (item.colour & kRgbMask) != key;
            itemRuns(item, y, [&](int begin, int finish) {
                for (const Run &span : spans) {
                    const int b = std::max(begin, span.begin), e = std::min(finish, span.end);
                    if (kept)
                        addRun(inside_, b, e);
                    else
                        removeRun(inside_, b, e);
                }
            });
        }
        Id lastOld = kNoRow, lastNew = 0;
        for (; y <= end; ++y) {
            const Id old = rows_[std::size_t(y)];
            if (old != lastOld) {
                lastOld = old;
                lastNew = repainted(old, spans, inside_);
            }
            setRow(std::size_t(y), lastNew);
        }
    }
}

const std::vector<QRect> &ColorKeyRows::rects() const
{
    if (rectsVersion_ == version_)
        return rects_;
    rects_.clear();
    const std::size_t height = rows_.size();
    std::size_t y = 0;
    while (y < height) {
        const std::size_t top = y;
        const Id id = rows_[y];
        while (++y < height && rows_[y] == id) {
        }
        for (const Run &run : lists_[id])  // most rows of a strip keep nothing
            rects_.emplace_back(run.begin, int(top), run.end - run.begin, int(y - top));
    }
    rectsVersion_ = version_;
    return rects_;
}

}  // namespace wm
