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
    // `replace`: frames that the folder holds already are replaced (and
    // removed, those past the new ones, once these are all written);
    // without it such a folder is not written to.
    TFrameFolder(QByteArray name, bool replace);

    // Before any work: the folder is there and writable, or can be made.
    // Nothing is created or removed yet.
    bool Check(std::string &why);
    // Without `replace`, and the folder holds frame files already: the
    // reason it is not written to, naming the folder and how many they are.
    // Empty otherwise.
    std::string Refusal() const;

    // Writes the next frame, whole or not at all. The first one makes the
    // folder if missing, so a command that fails before its first frame
    // leaves the folder as it was. The frames found there then are taken
    // note of (no other file is looked at); without `replace` there must be
    // none.
    bool Write(const TRaster &picture, std::string &error);
    int Written() const { return written_; }
    // After the last frame: the frames found there that the new ones did
    // not replace are removed, so that the folder holds this run's alone.
    bool RemoveOldFrames(std::string &error);

    // After a failure: the folders this run made are removed again if
    // they are still empty.
    void Abandon();

    // frame-NNNN.png, four or more digits: the names the frames take.
    static bool IsFrameName(const QByteArray &name);
    static QByteArray FrameName(int number);

private:
    bool Prepare(std::string &error);
    // The refusal for a folder that holds n frame files, or nothing.
    std::string RefusalFor(std::size_t n) const;

    QByteArray name_;
    bool replace_;
    std::vector<QByteArray> old_;  // frame files found by the first Write
    std::vector<QByteArray> made_; // folders this run created, outermost first
    bool prepared_ = false;
    int written_ = 0;
};

} // namespace rotation::render
