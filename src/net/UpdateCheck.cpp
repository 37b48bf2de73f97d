/*
 * Asks the service with a HEAD request carrying product and edition. The answer comes in the
 * x-version and location headers. For a newer version with an absolute http:/https: location, the
 * user is told and asked. The download then makes two GETs on the same client: first the signature
 * with a small limit, then the installer streamed into a .part file. Only a verified file is
 * renamed, given its permissions and handed to the start hook. Refuse and EndDownload close any
 * download that stops early.
 */
#include "net/UpdateCheck.h"

#include <system_error>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "net/Version.h"

namespace dorvane::net {

namespace fs = std::filesystem;

namespace {

// Limit for the signature body, used as the downloader's MaxBody during the signature GET.
constexpr std::int64_t kMaxSignature = 4096;
// Followed for the signature and the installer. The checker keeps its default of none, so its
// location stays a plain header.
constexpr int kMaxRedirects = 5;
constexpr const char* kSignatureSuffix = ".minisig";
constexpr const char* kDefaultName = "update_setup";

// Anything but 200 after a completed request counts as not delivered, including a redirect the
// client did not follow.
bool Delivered(const Tx62httpclient& c, int code) {
    return code == kDoneOk && c.Status() == 200;
}

// An address the download may come from: absolute, http: or https: only.
bool DownloadAddress(const std::string& location) {
    // The "://" test rejects text without a scheme. Otherwise a bare "host/setup.deb" would be
    // accepted, because parsing assumes http:.
    return location.find("://") != std::string::npos && ParseHttpUrl(location).has_value();
}

} // namespace

UpdateCheck::UpdateCheck(const Texts& texts, UpdateCheckSetup setup, UpdateCheckHooks hooks)
    : texts_(texts), setup_(std::move(setup)), hooks_(std::move(hooks)) {
    checker_.Timeout = setup_.idleSeconds;
    checker_.TotalTimeout = setup_.checkSeconds;
    // A HEAD answer ends at the headers, so the check never needs any body.
    checker_.MaxBody = 0; // HEAD: headers only
    // The checker's callback is set once. The downloader's callbacks are swapped for each stage.
    checker_.OnDone = [this](Tx62httpclient&, int code) { UpdateCheckerDone(code); };
    downloader_.Timeout = setup_.idleSeconds;
    downloader_.TotalTimeout = setup_.downloadSeconds;
    downloader_.MaxRedirects = kMaxRedirects;
}

UpdateCheck::~UpdateCheck() {
    Stop();
}

void UpdateCheck::StartCheck() {
    // A check during a download could overwrite latest_ and location_, which the running download
    // still uses.
    if (downloading_ || stopped_ || setup_.checkAddress.empty()) return;
    // Aborting a running check calls UpdateCheckerDone with kDoneAborted, and that fires only the
    // checked hook.
    checker_.Abort();
    const std::string& base = setup_.checkAddress;
    const std::string address = base + (base.find('?') == std::string::npos ? "?" : "&") +
                                "pr=" + setup_.productId + "&wizard=" + setup_.edition;
    checker_.SetURL(address);
    checker_.HEAD();
}

void UpdateCheck::Stop() {
    stopped_ = true;
    // The callbacks are cleared before the aborts, so neither ending reaches UpdateCheckerDone or
    // the download stages.
    checker_.OnDone = nullptr;
    downloader_.OnDone = nullptr;
    checker_.Abort();
    downloader_.Abort();
    if (downloading_) Refuse(0);
}

void UpdateCheck::UpdateCheckerDone(int code) {
    if (code == kDoneOk) {
        // The HTTP status is not looked at here. A newer x-version plus a usable location is
        // enough to offer the update.
        latest_ = checker_.HeaderValue("x-version");
        location_ = checker_.HeaderValue("location");
        if (!latest_.empty() && IsNewerVersion(latest_, setup_.currentVersion) &&
            DownloadAddress(location_)) {
            const std::string product = texts_.ProductName();
            if (hooks_.balloon) hooks_.balloon(product, texts_.Msg(msg::UpdateAvailable, latest_));
            if (hooks_.askYesNo &&
                hooks_.askYesNo(texts_.Msg(msg::UpdateAvailableQuestion, latest_), product))
                StartDownload();
        }
    }
    // Also after a failure: the next try waits for the full interval.
    if (hooks_.checked) hooks_.checked();
}

void UpdateCheck::StartDownload() {
    // Without a key no download could be verified, so the user is told and nothing is fetched.
    if (!setup_.key) {
        if (hooks_.tell) hooks_.tell(texts_.Msg(msg::UpdateNoKey, latest_));
        return;
    }
    const fs::path folder = UpdateFolder(setup_.dataFolder, latest_);
    if (folder.empty()) return;
    std::string name = SafeDownloadName(location_);
    // An address ending in "/" leaves no name, and then the default name is used.
    if (name.empty()) name = kDefaultName;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // downloading_ is not set yet, so failing here leaves no progress display to close.
    if (ec) return;
    finalFile_ = folder / name;
    partFile_ = folder / (name + ".part");

    downloading_ = true;
    if (hooks_.progress) hooks_.progress(-1);
    // The signature first: it is small, and without it the installer is not worth fetching.
    downloader_.Abort();
    downloader_.BodySink = nullptr;
    downloader_.OnProgress = nullptr;
    downloader_.MaxBody = kMaxSignature;
    downloader_.OnDone = [this](Tx62httpclient&, int code) { SignatureDone(code); };
    // "…/setup.deb" gives "…/setup.deb.minisig".
    downloader_.SetURL(location_ + kSignatureSuffix);
    downloader_.GET();
}

void UpdateCheck::SignatureDone(int code) {
    if (!Delivered(downloader_, code)) {
        // A completed request that did not return 200 (for example 404) means no signature is
        // offered, and the user is told the update is unsigned. Network failures stay silent.
        Refuse(code == kDoneOk ? msg::UpdateUnsigned : 0);
        return;
    }
    signature_ = downloader_.Body();
    // Written owner-only and never executable until the signature holds.
    out_.close();
    std::error_code ec;
    fs::remove(partFile_, ec);
    out_.open(partFile_, std::ios::binary | std::ios::trunc);
    fs::permissions(partFile_, fs::perms::owner_read | fs::perms::owner_write, ec);
    if (!out_) {
        Refuse(0);
        return;
    }
    downloader_.MaxBody = setup_.maxDownload;
    // The sink returns the stream state, so a write failure ends the request with kDoneSinkFailed
    // and then Refuse(0).
    downloader_.BodySink = [this](std::string_view bytes) {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out_);
    };
    downloader_.OnProgress = [this](Tx62httpclient&, std::int64_t received) {
        if (hooks_.progress) hooks_.progress(received);
    };
    downloader_.OnDone = [this](Tx62httpclient&, int done) { DownloaderDone(done); };
    downloader_.SetURL(location_);
    downloader_.GET();
}

void UpdateCheck::DownloaderDone(int code) {
    // The stream is closed first so the check reads the complete, flushed file.
    out_.close();
    downloader_.BodySink = nullptr;
    downloader_.OnProgress = nullptr;
    if (!Delivered(downloader_, code)) {
        Refuse(0);
        return;
    }
    // The offered version is checked too, so a valid signature for another version gives
    // WrongVersion.
    const SignatureCheck check = CheckUpdateSignature(partFile_, signature_, *setup_.key, latest_);
    if (check != SignatureCheck::Good) {
        // Unreadable stays silent. Malformed reports the update as unsigned. WrongKey,
        // BadSignature and WrongVersion report a bad signature.
        Refuse(check == SignatureCheck::Unreadable  ? 0
               : check == SignatureCheck::Malformed ? msg::UpdateUnsigned
                                                    : msg::UpdateBadSignature);
        return;
    }
    std::error_code ec;
    fs::rename(partFile_, finalFile_, ec);
    if (ec) {
        Refuse(0);
        return;
    }
    const InstallerKind kind = KindOfInstaller(finalFile_);
    // Only an AppImage becomes executable: owner rwx, group and others r-x. Any other file gets
    // owner rw and read for the rest.
    const fs::perms mode =
        kind == InstallerKind::AppImage
            ? fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                  fs::perms::others_exec
            : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(finalFile_, mode, ec);
    // The progress display is closed before the start hook, which may lead to quit.
    EndDownload();
    // A file of kind Other is never started. The user is told where it was saved instead.
    const bool started = kind != InstallerKind::Other && hooks_.start && hooks_.start(finalFile_, kind);
    if (started) {
        if (hooks_.quit) hooks_.quit();
        return;
    }
    if (hooks_.tell) hooks_.tell(texts_.Msg(msg::UpdateSavedNotStarted, finalFile_.string()));
}

void UpdateCheck::Refuse(int message) {
    out_.close();
    std::error_code ec;
    if (!partFile_.empty()) fs::remove(partFile_, ec);
    EndDownload();
    // A download that merely failed shows nothing; one that could not be trusted says why.
    if (message != 0 && hooks_.tell) hooks_.tell(texts_.Msg(message, latest_));
}

void UpdateCheck::EndDownload() {
    if (!downloading_) return;
    downloading_ = false;
    if (hooks_.closeProgress) hooks_.closeProgress();
}

} // namespace dorvane::net
