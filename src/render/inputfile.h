// A file read safely: only a regular file is opened, and a read that comes
// back short is noticed.
#pragma once

#include <QFile>
#include <QIODevice>

#include <string>

namespace rotation::render {

// The file, if it is a regular one: anything else (a FIFO, a terminal, a
// device) could keep the read waiting for ever, or do something when it is
// opened, so it is refused before it is opened. Opened without waiting, and
// looked at again once open, in case another file took its name meanwhile.
bool OpenRegularFile(const QByteArray &fileName, QFile &file, std::string &why);

// The file as Qt's readers read it, noting whether one of them asked for
// bytes past its end. Qt's BMP reader takes a row that it could not read
// whole, or a run that the file lacks, as the end of the picture, and
// leaves the rest of the picture as it happened to be (black); it also
// takes an offset of the pixels past the end of the file.
class TEndWatch : public QIODevice {
public:
    explicit TEndWatch(QFile &file) : file_(file) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return false; }
    qint64 size() const override { return file_.size(); }
    // Whether a read since the last Forget() came back short.
    bool ReadPastEnd() const { return pastEnd_; }
    void Forget() { pastEnd_ = false; }

protected:
    qint64 readData(char *data, qint64 most) override
    {
        if (!file_.seek(pos()))
            return -1;
        const qint64 got = file_.read(data, most);
        if (got >= 0 && got < most)
            pastEnd_ = true;
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile &file_;
    bool pastEnd_ = false;
};

} // namespace rotation::render
