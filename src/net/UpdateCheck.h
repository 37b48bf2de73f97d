#pragma once
// Asks the update service whether a newer version exists, offers it, downloads it with
// its signature, and hands it over only when the signature holds. What the user sees
// goes through the hooks, so the window decides how it looks and tests answer in its place.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "net/Tx62httpclient.h"
#include "net/UpdateFiles.h"
#include "net/UpdateSignature.h"

namespace dorvane {
class Texts;
}

namespace dorvane::net {

struct UpdateCheckSetup {
    std::string checkAddress; // the service; empty: no checks
    std::string productId;    // sent as "pr"
    std::string edition;      // sent as "wizard"
    std::string currentVersion;
    std::filesystem::path dataFolder; // downloads go to <dataFolder>/updates/<version>/
    std::optional<UpdateKey> key;     // nothing: no download can be verified
    int idleSeconds = 60;
    int checkSeconds = 120;
    int downloadSeconds = 3600;
    std::int64_t maxDownload = std::int64_t{1} << 30;
};

struct UpdateCheckHooks {
    std::function<void(const std::string& title, const std::string& text)> balloon;
    std::function<bool(const std::string& text, const std::string& caption)> askYesNo;
    // -1: the download starts ("Downloading..."); else the bytes received so far.
    std::function<void(std::int64_t received)> progress;
    std::function<void()> closeProgress;
    // A check ended, well or not: the day of the last check is saved.
    std::function<void()> checked;
    std::function<void(const std::string& text)> tell;
    // Hands a verified installer over; true when it started.
    std::function<bool(const std::filesystem::path& file, InstallerKind kind)> start;
    std::function<void()> quit;
};

class UpdateCheck {
  public:
    UpdateCheck(const Texts& texts, UpdateCheckSetup setup, UpdateCheckHooks hooks);
    ~UpdateCheck();

    // Nothing while a download runs; otherwise aborts a running check and asks again.
    void StartCheck();
    // The program is closing: both requests end and nothing more is shown.
    void Stop();
    bool Downloading() const { return downloading_; }
    Tx62httpclient& Checker() { return checker_; }
    Tx62httpclient& Downloader() { return downloader_; }

  private:
    void UpdateCheckerDone(int code);
    void StartDownload();
    void SignatureDone(int code);
    void DownloaderDone(int code);
    // Ends the download and deletes what came; message (if any) tells the user why.
    void Refuse(int message);
    void EndDownload();

    const Texts& texts_;
    UpdateCheckSetup setup_;
    UpdateCheckHooks hooks_;
    Tx62httpclient checker_;
    Tx62httpclient downloader_;
    bool downloading_ = false;
    bool stopped_ = false;
    std::string latest_;
    std::string location_;
    std::string signature_;
    std::filesystem::path partFile_;
    std::filesystem::path finalFile_;
    std::ofstream out_;
};

} // namespace dorvane::net
