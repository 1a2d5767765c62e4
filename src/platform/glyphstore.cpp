// glyphstore: the user-defined characters as a BDF font (Glyph Bitmap Distribution Format 2.1).
//
// The file holds a header, one STARTCHAR ... ENDCHAR block per glyph and ENDFONT. A glyph's
// ENCODING is its code point; it advances by its width (DWIDTH, and SWIDTH as the font's size
// makes that), its BBX is its width by its rows, from the baseline's descent up, and its BITMAP
// one line a row, two hexadecimal digits for each 8 dots. The header's FONTBOUNDINGBOX is the
// smallest box that holds every glyph's BBX. PIXEL_SIZE gives the size, 16 dots: without it a
// reader such as FreeType's takes the size from SIZE, 16 points at 75 dots an inch, some 16.7
// dots, and a tool that asks for the font's size in dots finds none. Reading takes the glyphs of
// a file this module wrote: a glyph whose BBX is 8 dots wide is half-width, any other full-width
// (every glyph of a font written before the store kept widths). A file it cannot read as such is
// replaced.
//
// The store's lock is an flock of FONT.lock beside the font FONT. That file is never removed: a
// run waiting for the lock waits on the file it opened, and a new file of the same name would be
// a second lock. The font is written to FONT.PID.new, named by the process, and only under the
// lock, so no two runs ever write the same temporary.
#include "platform/glyphstore.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/datadirs.h"

namespace {

constexpr int kPixelSize = 16;
constexpr int kPointSize = 16;
constexpr int kResolution = 75;  // dots an inch
constexpr int kAscent = 14;      // of 16 rows
constexpr int kDescent = 2;
constexpr mode_t kPermissionBits = 0777;

// The signals that end a process by default and that a user, a terminal or a limit of the
// system sends to a run that is writing its font.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXCPU, SIGXFSZ};

using File = std::unique_ptr<FILE, int (*)(FILE*)>;
using Glyphs = std::map<char32_t, StoredGlyph>;

// The temporary being written, for the handler of the ending signals: a signal handler reaches
// only what the process holds, so this is the one thing of the module kept process-wide.
char gTemporary[PATH_MAX];

// Removes the temporary, then ends the process as the signal would have: the handler gave way to
// the default action when it was entered (SA_RESETHAND), and the signal raised again waits until
// the handler returns.
void RemoveTemporaryAndEnd(int signalNumber) {
    unlink(gTemporary);
    raise(signalNumber);
}

// While it lives, an ending signal that would end the process at once removes the temporary
// first. A signal that the process ignores or handles itself is left as it is.
class TemporaryRemoval {
public:
    explicit TemporaryRemoval(const std::string& temporary) {
        memcpy(gTemporary, temporary.c_str(), temporary.size() + 1);
        struct sigaction removal = {};
        removal.sa_handler = RemoveTemporaryAndEnd;
        removal.sa_flags = SA_RESETHAND;
        sigemptyset(&removal.sa_mask);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
            replaced_[i] = sigaction(kEndingSignals[i], nullptr, &saved_[i]) == 0 &&
                           (saved_[i].sa_flags & SA_SIGINFO) == 0 && saved_[i].sa_handler == SIG_DFL &&
                           sigaction(kEndingSignals[i], &removal, nullptr) == 0;
        }
    }
    ~TemporaryRemoval() {
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
            if (replaced_[i]) {
                sigaction(kEndingSignals[i], &saved_[i], nullptr);
            }
        }
        gTemporary[0] = '\0';
    }
    TemporaryRemoval(const TemporaryRemoval&) = delete;
    TemporaryRemoval& operator=(const TemporaryRemoval&) = delete;

private:
    struct sigaction saved_[std::size(kEndingSignals)];
    bool replaced_[std::size(kEndingSignals)] = {};
};

// $XDG_DATA_HOME/qz, else ~/.local/share/qz; empty when neither can be named.
std::string StoreDirectory() {
    std::string data = UserDataDirectory();
    return data.empty() ? "" : data + "/qz";
}

// Makes `path` and the directories above it.
bool MakeDirectories(const std::string& path) {
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
        if (at == std::string::npos) {
            return true;
        }
    }
}

// Waits for the lock of the open lock file `fd`.
bool Lock(int fd) {
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool StartsWith(const char* line, const char* word) { return strncmp(line, word, strlen(word)) == 0; }

// Whether an ENCODING line's number is one of the font's code points. A number past the range of
// long reads as its limit and one that is no number as 0, none of which a font takes.
bool InFont(long encoding, const GlyphFont& font) {
    return encoding >= static_cast<long>(font.firstCodePoint) && encoding <= static_cast<long>(font.lastCodePoint);
}

// The glyph width that a BBX line gives: half-width for 8 dots, else full-width.
int BoxWidth(const char* line) {
    return strtol(line + 4, nullptr, 10) == kHalfGlyphWidth ? kHalfGlyphWidth : kFullGlyphWidth;
}

// A BITMAP line of a glyph `width` dots wide as a row of 16 dots, the left dot the highest bit.
uint16_t BitmapRow(const char* line, int width) {
    return static_cast<uint16_t>(strtoul(line, nullptr, 16) << (kFullGlyphWidth - width));
}

// The glyphs of a font this module wrote, those of `font`'s code points. (Read with the C
// library, which does not take a failed allocation for the end of the file and so never makes a
// store lose its glyphs.)
void ReadGlyphs(FILE* file, const GlyphFont& font, Glyphs& glyphs) {
    char line[256];
    long encoding = -1;
    bool inBitmap = false;
    StoredGlyph glyph{kFullGlyphWidth, {}};
    while (fgets(line, sizeof line, file) != nullptr) {
        if (StartsWith(line, "ENCODING ")) {
            encoding = strtol(line + 9, nullptr, 10);
        } else if (StartsWith(line, "BBX ")) {
            glyph.width = BoxWidth(line);
        } else if (StartsWith(line, "BITMAP")) {
            inBitmap = true;
            glyph.rows.clear();
        } else if (StartsWith(line, "ENDCHAR")) {
            if (InFont(encoding, font) && !glyph.rows.empty() && glyph.rows.size() <= kMaxGlyphRows) {
                glyphs[static_cast<char32_t>(encoding)] = glyph;
            }
            encoding = -1;
            inBitmap = false;
            glyph.width = kFullGlyphWidth;
        } else if (inBitmap) {
            glyph.rows.push_back(BitmapRow(line, glyph.width));
        }
    }
}

// The smallest box that holds every glyph, all of which stand on the same descent: its width
// and its rows.
struct BoundingBox {
    int width = 0;
    size_t rows = 0;
};

BoundingBox BoundGlyphs(const Glyphs& glyphs) {
    BoundingBox box;
    for (const auto& [codePoint, glyph] : glyphs) {
        box.width = std::max(box.width, glyph.width);
        box.rows = std::max(box.rows, glyph.rows.size());
    }
    return box;
}

// The scalable width of a glyph that advances `width` dots: in thousandths of the size in
// points, at the font's resolution.
int ScalableWidth(int width) { return width * 1000 * 72 / (kPointSize * kResolution); }

void WriteGlyph(FILE* out, char32_t codePoint, const StoredGlyph& glyph) {
    auto code = static_cast<unsigned long>(codePoint);
    fprintf(out, "STARTCHAR uni%04lX\nENCODING %lu\nSWIDTH %d 0\nDWIDTH %d 0\nBBX %d %zu 0 %d\nBITMAP\n", code, code,
            ScalableWidth(glyph.width), glyph.width, glyph.width, glyph.rows.size(), -kDescent);
    int shift = kFullGlyphWidth - glyph.width;
    int digits = glyph.width / 4;
    for (uint16_t row : glyph.rows) {
        fprintf(out, "%0*X\n", digits, static_cast<unsigned>(row >> shift));
    }
    fprintf(out, "ENDCHAR\n");
}

bool WriteGlyphs(FILE* out, const Glyphs& glyphs) {
    BoundingBox box = BoundGlyphs(glyphs);
    fprintf(out,
            "STARTFONT 2.1\n"
            "FONT -qz-gaiji-medium-r-normal--16-160-75-75-c-160-iso10646-1\n"
            "SIZE %d %d %d\n"
            "FONTBOUNDINGBOX %d %zu 0 %d\n"
            "STARTPROPERTIES 5\n"
            "PIXEL_SIZE %d\n"
            "FONT_ASCENT %d\n"
            "FONT_DESCENT %d\n"
            "CHARSET_REGISTRY \"ISO10646\"\n"
            "CHARSET_ENCODING \"1\"\n"
            "ENDPROPERTIES\n"
            "CHARS %zu\n",
            kPointSize, kResolution, kResolution, box.width, box.rows, -kDescent, kPixelSize, kAscent, kDescent,
            glyphs.size());
    for (const auto& [codePoint, glyph] : glyphs) {
        WriteGlyph(out, codePoint, glyph);
    }
    fprintf(out, "ENDFONT\n");
    return fflush(out) == 0 && !ferror(out);
}

// Writes the font to the new file `fd` and closes it; `mode`, where given, becomes its
// permissions in place of those it was made with.
bool WriteFile(int fd, const std::optional<mode_t>& mode, const Glyphs& glyphs) {
    File out(fdopen(fd, "w"), fclose);
    if (out == nullptr) {
        close(fd);
        return false;
    }
    return (!mode || fchmod(fd, *mode) == 0) && WriteGlyphs(out.get(), glyphs);
}

}  // namespace

GlyphStore::~GlyphStore() { Release(); }

bool GlyphStore::Open(const GlyphFont& font) {
    Release();
    std::string directory = StoreDirectory();
    if (directory.empty() || !MakeDirectories(directory) || access(directory.c_str(), W_OK) != 0) {
        return false;
    }
    path_ = directory + "/" + font.fileName;
    font_ = font;
    lock_ = open((path_ + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ < 0 || !Lock(lock_) || !ReadFont()) {
        Release();
        return false;
    }
    return true;
}

void GlyphStore::Put(char32_t codePoint, int width, const uint8_t* rows, int rowCount) {
    if (lock_ < 0 || rowCount <= 0) {
        return;
    }
    StoredGlyph glyph{width == kHalfGlyphWidth ? kHalfGlyphWidth : kFullGlyphWidth, {}};
    uint8_t rightByte = glyph.width == kHalfGlyphWidth ? 0x00 : 0xFF;
    for (int row = 0; row < rowCount && row < kMaxGlyphRows; ++row) {
        glyph.rows.push_back(static_cast<uint16_t>(rows[2 * row] << 8 | (rows[2 * row + 1] & rightByte)));
    }
    glyphs_[codePoint] = glyph;
}

void GlyphStore::Close() {
    if (lock_ >= 0) {
        WriteFont();
    }
    Release();
}

// Reads the glyphs and the permissions of the font; true also when there is no font yet. A font
// that is there but cannot be read is not replaced, lest its glyphs be lost, nor is anything
// that is not a file (a FIFO in its place is not waited on).
bool GlyphStore::ReadFont() {
    int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT;
    }
    File in(fdopen(fd, "r"), fclose);
    if (in == nullptr) {
        close(fd);
        return false;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    mode_ = status.st_mode & kPermissionBits;
    ReadGlyphs(in.get(), font_, glyphs_);
    return true;
}

// Writes the font to this process's temporary, made with the permissions the umask leaves, and
// renames that to the font.
void GlyphStore::WriteFont() const {
    std::string temporary = path_ + "." + std::to_string(getpid()) + ".new";
    if (temporary.size() >= sizeof gTemporary) {
        return;
    }
    TemporaryRemoval removal(temporary);
    // one left by a process that had this one's number and was killed; no run writes it now
    unlink(temporary.c_str());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;
    }
    if (!WriteFile(fd, mode_, glyphs_) || rename(temporary.c_str(), path_.c_str()) != 0) {
        unlink(temporary.c_str());
    }
}

void GlyphStore::Release() {
    if (lock_ >= 0) {
        close(lock_);  // which lets go of the lock
    }
    lock_ = -1;
    path_.clear();
    mode_.reset();
    glyphs_.clear();
}
