// SPDX-License-Identifier: GPL-3.0-or-later
// FileRead over arbitrary file contents: no crash, no read past the input, and
// whatever a read applied is written by FileSave's text so that it reads back.
#include "settings/config_file.h"
#include "settings/config_text.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct LastValues : settings::SettingsTarget {
    settings::SavedSettings values;
    void setSendUnit(const QString& unit) override { values.sendUnit = unit; }
    void setGetUnit(const QString& unit) override { values.getUnit = unit; }
    void setWindowX(float twips) override { values.windowX = twips; }
    void setWindowY(float twips) override { values.windowY = twips; }
};

// The text keeps 7 significant digits, so a position comes back that close.
bool closeEnough(float wrote, float read)
{
    return wrote == read || std::fabs(wrote - read) <= 1e-6f * std::fmax(std::fabs(wrote), std::fabs(read));
}

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "file_read: %s\n", what);
    std::abort();
}

// The real FileRead, on a real file in a folder of its own, held as the
// program holds its folder; one descriptor stages every input.
struct StagedFile {
    QByteArray folderPath;
    int fd = -1;
    std::unique_ptr<settings::ConfigFolder> folder;
};

StagedFile& staged()
{
    // Never destroyed: the exit handler below still reads it, after the
    // destructors of function statics made later than its registration ran.
    static StagedFile& made = *[] {
        auto* made = new StagedFile;
        StagedFile& s = *made;
        const char* tmp = std::getenv("TMPDIR");
        s.folderPath = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/fuzz_file_read.XXXXXX";
        if (!mkdtemp(s.folderPath.data()))
            broken("cannot make a folder for the input");
        s.fd = open((s.folderPath + "/config.ini").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (s.fd < 0)
            broken("cannot make the input file");
        s.folder = std::make_unique<settings::ConfigFolder>(QString::fromLocal8Bit(s.folderPath));
        std::atexit([] {
            unlink((staged().folderPath + "/config.ini").constData());
            rmdir(staged().folderPath.constData());
        });
        return made;
    }();
    return made;
}

const settings::ConfigFolder& stageInput(const std::uint8_t* data, std::size_t size)
{
    StagedFile& file = staged();
    if (ftruncate(file.fd, 0) != 0 || (size > 0 && pwrite(file.fd, data, size, 0) != static_cast<ssize_t>(size)))
        broken("cannot stage the input");
    return *file.folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LastValues applied;
    try {
        settings::FileRead(stageInput(data, size), settings::kConfigFileName, applied);
    } catch (const settings::SettingsError&) {
        // Reading stopped at a bad line; the lines before it still count.
    }

    QByteArray text;
    try {
        text = settings::configText(applied.values);
    } catch (const settings::SettingsError&) {
        return 0;  // a unit with no form in the code page is refused, never written
    }
    LastValues back;
    try {
        settings::applyConfigText(text, back);
    } catch (const settings::SettingsError&) {
        broken("a saved text does not read back");
    }
    if (back.values.sendUnit != applied.values.sendUnit || back.values.getUnit != applied.values.getUnit)
        broken("a unit changed on the way through the file");
    if (!closeEnough(applied.values.windowX, back.values.windowX)
        || !closeEnough(applied.values.windowY, back.values.windowY))
        broken("a position changed on the way through the file");
    return 0;
}
