// SPDX-License-Identifier: GPL-3.0-or-later
#include "color_key_rows.h"

#include "ink.h"
#include "scene.h"

#include <QImage>

#include <algorithm>
#include <cstring>

namespace wm {

namespace {

// Applied to the key and to each pixel before comparing, so key 0xff102030 matches a pixel stored
// as 0x00102030.
const QRgb kRgbMask = 0x00ffffff;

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

void ColorKeyRows::scan(const QImage &image, QRgb key, int top, int bottom)
{
    const QImage converted = readsInPlace(image) ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    const QImage &source = readsInPlace(image) ? image : converted;
    // Rows new to the vector start empty; existing rows outside [top, bottom) keep their runs.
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
            // Needs y > top, not y > 0, since row top - 1 may still hold runs from an earlier
            // image.
            runs = rows_[std::size_t(y) - 1];
            continue;
        }
        runs.clear();
        scanKeptRuns(row, width, 0, key, runs);
    }
}

// Rebuilds each row from three pieces in order: the stored runs cut off at left, a fresh scan of
// part, and the stored runs from right on. Pieces that touch are joined, so the result equals a
// scan of the whole row.
void ColorKeyRows::scanSpan(const QImage &part, const QPoint &at, QRgb key)
{
    const QImage converted = readsInPlace(part) ? QImage() : part.convertToFormat(QImage::Format_RGB32);
    const QImage &source = readsInPlace(part) ? part : converted;
    key &= kRgbMask;
    const int left = at.x();
    const int right = at.x() + source.width();
    for (int y = 0; y < source.height(); ++y) {
        // Part may reach above or below the stored rows; those lines are skipped, and rows_ is
        // never resized here.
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
        // A run that crosses the whole part gives a piece here and another in the last loop: [2,
        // 20) with part over [5, 10) yields [2, 5) and [10, 20).
        for (; i < runs.size() && runs[i].begin < left; ++i)
            keep({runs[i].begin, std::min(runs[i].end, left)});
        const std::size_t fresh = rebuilt.size();
        scanKeptRuns(reinterpret_cast<const QRgb *>(source.constScanLine(y)), source.width(), left, key, rebuilt);
        // Closes the seam at left, where scanKeptRuns appended without joining. The seam at right
        // is closed by keep.
        if (fresh > 0 && rebuilt.size() > fresh && rebuilt[fresh - 1].end == rebuilt[fresh].begin) {
            rebuilt[fresh - 1].end = rebuilt[fresh].end;
            rebuilt.erase(rebuilt.begin() + std::ptrdiff_t(fresh));
        }
        for (i = 0; i < runs.size(); ++i)
            if (runs[i].end > right)
                keep({std::max(runs[i].begin, right), runs[i].end});
        // Swapping instead of copying leaves the row's old storage in spare_ for the next row.
        std::swap(runs, rebuilt);
    }
}

void ColorKeyRows::clear() { rows_.clear(); }

void ColorKeyRows::reset(int height)
{
    rows_.assign(std::size_t(std::max(0, height)), {});
}

// Works band by band: gathers the columns of area, builds what the items leave there in inside_,
// then exchanges that stretch of the row for it.
void ColorKeyRows::paint(const Scene &scene, const std::vector<QRect> &area, QRgb key)
{
    key &= kRgbMask;
    const std::vector<SceneItem> &items = scene.items();
    std::vector<KeptRun> spans;
    std::vector<std::size_t> relevant;
    std::size_t first = 0;
    while (first < area.size()) {
        // One band: the rectangles of area with the same rows.
        const int top = std::max(area[first].top(), 0);
        // A band wholly outside the stored rows ends with top > bottom, and its row loop does not
        // run.
        const int bottom = std::min(area[first].bottom(), int(rows_.size()) - 1);
        std::size_t last = first;
        spans.clear();
        while (last < area.size() && area[last].top() == area[first].top()
               && area[last].bottom() == area[first].bottom()) {
            addRun(spans, area[last].left(), area[last].right() + 1);
            ++last;
        }
        first = last;
        // Indexes are gathered in ascending order, which keeps the painting order: later items go
        // over earlier ones.
        relevant.clear();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].rect.bottom() >= top && items[i].rect.top() <= bottom)
                relevant.push_back(i);
        // Rows covered by the same fills alone, whose runs were equal before,
        // come out equal: a bar's edge moving spans many such rows.
        quint64 lastCover = ~quint64(0);
        for (int y = top; y <= bottom; ++y) {
            std::vector<Run> &runs = rows_[std::size_t(y)];
            quint64 cover = 0;
            // cover has one bit for each relevant item. With more than 64 the row counts as inked,
            // which skips the loop, keeps the shift in range and has every row built in full.
            bool inked = relevant.size() > 64;
            for (std::size_t k = 0; k < relevant.size() && !inked; ++k) {
                const SceneItem &item = items[relevant[k]];
                if (y < item.rect.top() || y > item.rect.bottom())
                    continue;
                inked = item.kind == SceneItem::Kind::Ink;
                cover |= quint64(1) << k;
            }
            if (!inked && cover == lastCover && y > top && runs == before_) {
                // before_ needs no update here: this row's old runs were just found equal to it.
                runs = rows_[std::size_t(y) - 1];
                continue;
            }
            // After an inked row no fill-only row can match: its cover lacks the bit of that ink
            // item.
            lastCover = inked ? ~quint64(0) : cover;
            // Saved before the row is changed, because the next row compares its own old runs with
            // these. Equal fills alone are not enough, as the runs outside the spans carry over.
            before_ = runs;
            // Starting from nothing means that pixels of area which no item paints leave the
            // shape.
            inside_.clear();
            for (const std::size_t index : relevant) {
                const SceneItem &item = items[index];
                // An item in the key colour cuts a hole in what earlier items left: a kept fill
                // over [0, 10) and then a key fill over [3, 5) leave [0, 3) and [5, 10).
                const bool kept = (item.colour & kRgbMask) != key;
                itemRuns(item, y, [&](int begin, int end) {
                    for (const Run &span : spans) {
                        const int b = std::max(begin, span.begin), e = std::min(end, span.end);
                        if (kept)
                            addRun(inside_, b, e);
                        else
                            removeRun(inside_, b, e);
                    }
                });
            }
            // Old runs go out before new ones come in. With old runs [0, 4) and [6, 12), span [3,
            // 8) and inside_ [3, 5), the row becomes [0, 3) and [8, 12), then [0, 5) and [8, 12).
            for (const Run &span : spans)
                removeRun(runs, span.begin, span.end);
            for (const Run &run : inside_)
                addRun(runs, run.begin, run.end);
        }
    }
}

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
        // Whole run lists are compared, so one differing run starts a new band for the entire row.
        while (++y < height && rows_[y] == rows_[top]) {
        }
        for (const Run &run : rows_[top])
            out.emplace_back(run.begin, int(top), run.end - run.begin, int(y - top));
    }
    // Just a size hint for the next reserve; the answer does not depend on it.
    lastCount_ = out.size();
    return out;
}

}  // namespace wm
