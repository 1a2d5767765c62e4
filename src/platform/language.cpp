// language: the choice of the language, and the lookup of messages in the catalogs.
//
// The catalogs are gettext's (domain QZ_TEXT_DOMAIN), one for each language, made from po/ in the
// sources: share/locale/LANG/LC_MESSAGES/qz.mo beside the directory that holds the program (as in
// the build tree and in any installed tree), else under the installation's QZ_LOCALE_DIR. Their
// message ids are the Japanese texts in UTF-8, so a message is converted from Shift-JIS before
// its lookup; that is done only for a language other than Japanese.
#include "platform/language.h"

#include <libintl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/console.h"

namespace {

bool gJapanese = true;  // the texts are the programs' own

// The Shift-JIS forms of the translations that are not ASCII, by the translation they were made
// of. A translation stays where the catalog holds it for the life of the process, and so does
// its Shift-JIS form here.
std::unordered_map<const char*, std::string> gShiftJisForms;

// The name of the locale that decides the language of messages: the first of LC_ALL, LC_MESSAGES
// and LANG that is set.
const char* MessagesLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* name = getenv(variable); name != nullptr && *name != '\0') {
            return name;
        }
    }
    return "";
}

bool KeepsJapanese(std::string_view name) {
    bool c = name == "C" || name == "POSIX" || name.starts_with("C.");
    bool japanese = name.starts_with("ja") && (name.size() == 2 || name.find_first_of("_.@") == 2);
    return name.empty() || c || japanese;
}

// Whether share/locale stands in the directory above the program's own (bin/), as in the build
// tree and in an installed tree; its path is in `directory` then.
bool CatalogsBesideProgram(char (&directory)[PATH_MAX]) {
    constexpr char kBeside[] = "/share/locale";
    ssize_t length = readlink("/proc/self/exe", directory, sizeof directory);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof directory) {
        return false;
    }
    directory[length] = '\0';
    char* program = strrchr(directory, '/');
    if (program == nullptr) {
        return false;
    }
    *program = '\0';
    char* bin = strrchr(directory, '/');
    if (bin == nullptr || static_cast<size_t>(bin - directory) + sizeof kBeside > sizeof directory) {
        return false;
    }
    memcpy(bin, kBeside, sizeof kBeside);
    struct stat status;
    return stat(directory, &status) == 0 && S_ISDIR(status.st_mode);
}

// Sets the messages category and the languages of gettext for the locale `name`, and where the
// catalogs are; false when gettext cannot be given the language. It takes no memory of operator
// new, so that the program's first allocation is its run's.
bool OpenCatalogs(const char* name) {
    // gettext translates nothing while the messages category is C. The locale named need not be
    // installed (the console reads its codeset from the name alone): C.UTF-8 then stands in for
    // it, the languages coming from LANGUAGE below. Nothing else of the programs reads the
    // messages category, so the choice of the console and every other category stay as they were.
    if (setlocale(LC_MESSAGES, name) == nullptr && setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) {
        return false;
    }
    // gettext tries the languages of LANGUAGE in turn, for each message: the user's list, else
    // the locale's language, then English, so that a language without a catalog of its own, and
    // a message its catalog lacks, get English. LANGUAGE is the only way to give gettext a
    // language that no installed locale names.
    const char* languages = getenv("LANGUAGE");
    char* list = nullptr;
    if (asprintf(&list, "%s:en", languages != nullptr && *languages != '\0' ? languages : name) < 0) {
        return false;
    }
    setenv("LANGUAGE", list, 1);
    free(list);
    char beside[PATH_MAX];
    const char* catalogs = CatalogsBesideProgram(beside) ? beside : QZ_LOCALE_DIR;
    return bindtextdomain(QZ_TEXT_DOMAIN, catalogs) != nullptr &&
           bind_textdomain_codeset(QZ_TEXT_DOMAIN, "UTF-8") != nullptr;
}

// The translation, which the catalog holds in UTF-8, in Shift-JIS: ASCII is both. A character
// that Shift-JIS lacks becomes 〓, as on the console: a catalog of a language whose letters
// Shift-JIS lacks would need a console that writes the catalog's UTF-8 as it stands.
const char* ShiftJisForm(const char* translation) {
    std::string_view text = translation;
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return translation;
    }
    auto [form, made] = gShiftJisForms.try_emplace(translation, text);
    if (made) {
        char32_t unmappable;
        ConsoleUtf8ToSjis(form->second, unmappable);
    }
    return form->second.c_str();
}

}  // namespace

void LanguageOpen() {
    const char* name = MessagesLocaleName();
    gJapanese = KeepsJapanese(name) || !OpenCatalogs(name);
}

// A language none of whose catalogs is there (nor English's) keeps the Japanese texts whole: the
// header of a catalog found is the translation of the empty text.
bool LanguageIsJapanese() { return gJapanese || *dgettext(QZ_TEXT_DOMAIN, "") == '\0'; }

const char* Tr(const char* japanese) {
    if (gJapanese || *japanese == '\0') {
        return japanese;  // the empty text is the key of the catalog's own header
    }
    std::string id = ConsoleSjisToUtf8(japanese);
    const char* translation = dgettext(QZ_TEXT_DOMAIN, id.c_str());
    return translation == id.c_str() ? japanese : ShiftJisForm(translation);
}
