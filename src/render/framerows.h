// The rows of the scan after which a frame is taken, for the --frames folder
// and for the animation alike: every K-th row, and the last.
#pragma once

namespace rotation::render {

class TFrameRows {
public:
    // A scan of `rows` rows, a frame every `every` rows (1 or more).
    TFrameRows(int rows, int every) : rows_(rows), every_(every) {}

    // Whether a frame follows row `row` (from 0).
    bool Due(int row) const { return (row + 1) % every_ == 0 || row + 1 == rows_; }
    // How many frames the scan takes.
    int Count() const { return rows_ <= 0 ? 0 : (rows_ + every_ - 1) / every_; }

private:
    int rows_;
    int every_;
};

} // namespace rotation::render
