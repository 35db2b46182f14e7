// What a scan did, in sums: the one count of it, which rotation-render's
// --stats, the explanation's totals and the page all give.
//
// It is an observer of the scan (scanhost.h), so the sums are of what the
// scan itself did, heard as it did it. A source counts once its point has
// landed or fallen outside: the pixel a failed scan was rotating when it
// failed is not among them.
#pragma once

#include "core/scanhost.h"

#include <cstddef>
#include <vector>

namespace rotation {

struct TScanCounts {
    // Pixels the scan read as not white and rotated (the program's scan
    // reads the picture as it writes it). The methods that turn pixels back
    // rotate nothing: for them it stays 0 here, and whoever shows it counts
    // the non-white pixels of the picture they read instead.
    long Read = 0;
    long Writes = 0;              // plots that landed inside the picture
    long Outside = 0;             // rotated points that fell outside it
    long OntoNonWhite = 0;        // writes onto a pixel that was not white already
    long RotatedAgain = 0;        // pixels the scan had written before it read them
    long WrittenMoreThanOnce = 0; // pixels two or more writes landed on
};

class TScanCounter final : public TScanObserver {
public:
    // For a picture of width x height pixels, before its scan starts.
    TScanCounter(int width, int height);

    void Rotating(TPoint source) override;
    void Plotted(TPoint target, bool inside, bool wasNonWhite) override;

    const TScanCounts &Counts() const { return counts_; }
    // Whether a write of the scan landed on the pixel.
    bool Written(int x, int y) const { return written_[Index(x, y)]; }

private:
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    bool Contains(TPoint p) const { return p.X >= 0 && p.X < width_ && p.Y >= 0 && p.Y < height_; }

    int width_;
    int height_;
    TScanCounts counts_;
    // Two bits a pixel: written once, and written again.
    std::vector<bool> written_;
    std::vector<bool> writtenAgain_;
    bool rotating_ = false;     // a source is being rotated, its point not landed yet
    bool rotatedAgain_ = false; // and a write of the scan had reached it before
};

} // namespace rotation
