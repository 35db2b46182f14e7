// A host for a scan nobody watches (a replay, a second scan for a count):
// no text, no messages, nothing shown.
#pragma once

#include "core/scanhost.h"

namespace rotation {

class TQuietHost final : public TCommandHost {
public:
    void TextOut(int, int, const std::string &) override {}
    void ProcessMessages() override {}
    void RowFinished(int) override {}
};

} // namespace rotation
