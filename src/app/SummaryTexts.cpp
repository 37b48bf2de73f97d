/*
 * Builds the summary strings shown after a scan and after a recovery. CountScanSummary splits a
 * total into documents, photos and the rest by matching category names. ScanSummaryText fills the
 * catalogue's summary template with those numbers. The word helpers pick the singular or plural
 * message by count.
 */
#include "app/SummaryTexts.h"

#include <algorithm>
#include <cctype>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "view/FileTypeTable.h"

namespace dorvane {

namespace {

// The name is taken by value so it can be lower-cased in place, so part must be lower case to
// match; e.g. "My Photos" becomes "my photos", which holds "photo".
bool Holds(std::string name, std::string_view part) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find(part) != std::string::npos;
}

// Only the first occurrence is replaced; a template without the placeholder comes back unchanged.
void ReplaceOnce(std::string& text, std::string_view from, const std::string& to) {
    const auto pos = text.find(from);
    if (pos != std::string::npos) text.replace(pos, from.size(), to);
}

} // namespace

ScanSummaryCounts CountScanSummary(const std::vector<TCategoryInfo>& categories, std::int64_t total) {
    ScanSummaryCounts c;
    c.total = total;
    for (const TCategoryInfo& cat : categories) {
        if (Holds(cat.Name, "document"))
            c.docs += cat.Count;
        else if (Holds(cat.Name, "photo"))
            c.photos += cat.Count;
    }
    // Misc is whatever the two matched groups leave; e.g. total 100, photos 30, docs 20 gives misc
    // 50.
    c.misc = total - c.photos - c.docs;
    return c;
}

std::string ScanSummaryText(const Texts& texts, const ScanSummaryCounts& c) {
    std::string text = texts.Msg(msg::ScanSummaryInfo);
    ReplaceOnce(text, "$TOTAL$", std::to_string(c.total));
    ReplaceOnce(text, "$PHOTOS$", std::to_string(c.photos));
    ReplaceOnce(text, "$DOCS$", std::to_string(c.docs));
    ReplaceOnce(text, "$MISC$", std::to_string(c.misc));
    return text;
}

std::string DeletedFilesWord(const Texts& texts, std::int64_t count) {
    return texts.Msg(count == 1 ? msg::DeletedFileOne : msg::DeletedFileMany);
}

std::string SelectedFilesWord(const Texts& texts, std::int64_t count) {
    return texts.Msg(count == 1 ? msg::SelectedFileOne : msg::SelectedFileMany);
}

std::string RecoverySummaryText(const Texts& texts) {
    return texts.Msg(msg::RecoverySummaryInfo, texts.Msg(msg::ViewYourFilesNow));
}

} // namespace dorvane
