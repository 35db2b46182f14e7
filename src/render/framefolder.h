// The folder of --frames: a picture after every row, frame-0001.png, ...
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

namespace rotation {
class TRaster;
}

namespace rotation::render {

class TFrameFolder {
public:
    explicit TFrameFolder(QByteArray name);

    // Before any work: the folder is there and writable, or can be made.
    // Nothing is created or removed yet.
    bool Check(std::string &why);
    // Where the frames go, whatever the spelling of the name.
    const QByteArray &Key() const { return key_; }
    const QByteArray &Name() const { return name_; }

    // Writes the next frame, whole or not at all. The first one makes the
    // folder if missing and removes the frames of an earlier run (no other
    // file is touched), so a command that fails before its first frame
    // leaves the folder as it was.
    bool Write(const TRaster &picture, std::string &error);
    int Written() const { return written_; }

    // After a failure: the folders this run made are removed again if
    // they are still empty.
    void Abandon();

    // frame-NNNN.png, four or more digits: the names the frames take.
    static bool IsFrameName(const QByteArray &name);
    static QByteArray FrameName(int number);

private:
    bool Prepare(std::string &error);

    QByteArray name_;
    QByteArray key_;
    std::vector<QByteArray> made_; // folders this run created, outermost first
    bool prepared_ = false;
    int written_ = 0;
};

} // namespace rotation::render
