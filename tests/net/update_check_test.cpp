// The update check against a local update service: offered only when newer, downloaded
// with its signature, handed over only when the signature holds, removed otherwise.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <fstream>
#include <sodium.h>
#include <sstream>

#include "TestServer.h"
#include "base/MessageIds.h"
#include "base/Texts.h"
#include "net/HttpRequestText.h"
#include "net/UpdateCheck.h"
#include "support/TempDir.h"

namespace dorvane::net {
namespace {

namespace fs = std::filesystem;
using test::TestServer;

// Reads a whole file as raw bytes; if the file cannot be opened, nothing is inserted and the
// result is an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Signs as the minisign tool does: Ed25519 over BLAKE2b-512 of the file, and over the
// signature and its trusted comment.
class TestSigner {
  public:
    // Each instance gets a fresh Ed25519 key pair and a random key id, so two signers never share
    // a key. The public key is copied into an UpdateKey that is handed to the code under test.
    TestSigner() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk_, sk_);
        randombytes_buf(key_.id.data(), key_.id.size());
        std::copy(std::begin(pk_), std::end(pk_), key_.key.begin());
    }
    const UpdateKey& Key() const { return key_; }
    // Returns the four-line signature text: an untrusted comment, then base64 of "ED" + key id +
    // the detached signature over the 64-byte BLAKE2b hash of data, then the trusted comment, then
    // base64 of the global signature.
    std::string Sign(const std::string& data, const std::string& comment) const {
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                           data.size(), nullptr, 0);
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, hash, sizeof hash, sk_);
        std::string line = "ED";
        line.append(reinterpret_cast<const char*>(key_.id.data()), key_.id.size());
        line.append(reinterpret_cast<const char*>(sig), sizeof sig);
        // The global signature covers the raw file signature bytes followed by the comment text.
        // Changing either one, such as the version in the comment, makes it fail to verify.
        std::string signedComment(reinterpret_cast<const char*>(sig), sizeof sig);
        signedComment += comment;
        unsigned char global[crypto_sign_BYTES];
        crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(signedComment.data()),
                             signedComment.size(), sk_);
        return "untrusted comment: test\n" + Base64(line) + "\ntrusted comment: " + comment + "\n" +
               Base64(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
    }

  private:
    unsigned char pk_[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk_[crypto_sign_SECRETKEYBYTES];
    UpdateKey key_;
};

// Each hook of the check appends or counts here, so tests can assert what the user would have seen
// and in what order.
struct Recorded {
    std::vector<std::string> balloons, questions, told;
    std::vector<std::int64_t> progress;
    int checked = 0, closed = 0, quit = 0;
    std::vector<fs::path> started;
};

struct Rig {
    TestServer server;
    TestSigner signer;
    dorvane::test::TempDir data;
    Texts texts;
    Recorded r;
    // The reply every askYesNo prompt gets; false makes the user decline the offer.
    bool answer = true;
    std::unique_ptr<UpdateCheck> check;

    // Builds a check aimed at this rig's server, data folder and signer key. The 1 MiB download
    // limit is above kInstaller's 300,023 bytes but far below the flood test's announced length.
    void Make(const std::string& checkPath) {
        UpdateCheckSetup s;
        s.checkAddress = server.Url(checkPath);
        s.productId = "101";
        s.edition = "2";
        s.currentVersion = "5.1.0.12";
        s.dataFolder = data.path();
        s.key = signer.Key();
        s.idleSeconds = 2;
        s.checkSeconds = 3;
        s.downloadSeconds = 3;
        s.maxDownload = 1 << 20;
        UpdateCheckHooks h;
        h.balloon = [this](const std::string&, const std::string& t) { r.balloons.push_back(t); };
        h.askYesNo = [this](const std::string& t, const std::string&) {
            r.questions.push_back(t);
            return answer;
        };
        h.progress = [this](std::int64_t n) { r.progress.push_back(n); };
        h.closeProgress = [this] { ++r.closed; };
        h.checked = [this] { ++r.checked; };
        h.tell = [this](const std::string& t) { r.told.push_back(t); };
        // Records the installer path instead of running it, and reports success so the check goes
        // on to quit.
        h.start = [this](const fs::path& p, InstallerKind) {
            r.started.push_back(p);
            return true;
        };
        h.quit = [this] { ++r.quit; };
        check = std::make_unique<UpdateCheck>(texts, s, h);
    }
    // Runs a check to its end (the download too, when there is one).
    void RunCheck() {
        // Waits up to 10,000 of RunUntil's units for the checked hook, and for any download that
        // followed an accepted offer to finish as well.
        check->StartCheck();
        test::RunUntil([&] { return r.checked > 0 && !check->Downloading(); }, 10000);
    }
    // Answers the check with a redirect: the version goes in X-Version and the installer address
    // in Location. The signature is then looked for at that address plus ".minisig".
    void Offer(const std::string& version, const std::string& file) {
        server.On("/check", TestServer::Reply(
                                "302 Found",
                                "X-Version: " + version + "\r\nLocation: " + server.Url(file) + "\r\n", ""));
    }
    // Every file left in the update folders, and whether any can be executed.
    std::vector<fs::path> Files() const {
        // Collects regular files under the whole data folder. Any error, such as a missing folder,
        // ends the walk early without throwing.
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(data.path(), ec))
            if (e.is_regular_file()) out.push_back(e.path());
        return out;
    }
};

// 23 bytes of header text followed by 300,000 filler bytes, 300,023 bytes in all.
const std::string kInstaller = std::string("\x7f"
                                           "ELF pretend installer ",
                                           23) +
                               std::string(300000, 'i');

TEST(UpdateCheck, NewerSignedVersionIsDownloadedVerifiedAndHandedOver) {
    Rig rig;
    rig.Offer("6.0.0.1", "/dl/Dorvane.AppImage");
    rig.server.On("/dl/Dorvane.AppImage", TestServer::Reply("200 OK", "", kInstaller));
    rig.server.On("/dl/Dorvane.AppImage.minisig",
                  TestServer::Reply("200 OK", "", rig.signer.Sign(kInstaller, "dorvane version:6.0.0.1")));
    rig.Make("/check");
    rig.RunCheck();

    // rfind(..., 0) == 0 is a "starts with" test. The first request must be a HEAD whose query
    // carries productId as pr and edition as wizard.
    EXPECT_EQ(rig.server.Requests()[0].rfind("HEAD /check?pr=101&wizard=2 HTTP/1.0\r\n", 0), 0u);
    EXPECT_EQ(rig.r.balloons, std::vector<std::string>{rig.texts.Msg(msg::UpdateAvailable, "6.0.0.1")});
    EXPECT_EQ(rig.r.questions.size(), 1u);
    ASSERT_EQ(rig.r.started.size(), 1u);
    // The download is kept under updates/<offered version>/ and uses the file name from the
    // Location address.
    const fs::path expected = rig.data.path() / "updates" / "6.0.0.1" / "Dorvane.AppImage";
    EXPECT_EQ(rig.r.started[0], expected);
    EXPECT_EQ(ReadAll(expected), kInstaller);
    // The handed-over installer must have the owner-execute bit set.
    EXPECT_NE(fs::status(expected).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(rig.r.quit, 1);
    EXPECT_EQ(rig.r.checked, 1);
    EXPECT_EQ(rig.r.closed, 1);
    // At least two progress reports are needed, so the first and last are separate calls: the
    // first must be -1 and the last the full byte count.
    ASSERT_GE(rig.r.progress.size(), 2u);
    EXPECT_EQ(rig.r.progress.front(), -1);
    EXPECT_EQ(rig.r.progress.back(), static_cast<std::int64_t>(kInstaller.size()));
    EXPECT_EQ(rig.Files(), std::vector<fs::path>{expected}); // no part file left
}

TEST(UpdateCheck, NothingOfferedUnlessNewer) {
    for (const char* headers : {"X-Version: 5.1.0.12\r\nLocation: http://127.0.0.1:1/x.deb\r\n",
                                "X-Version: 5.1.0.9\r\nLocation: http://127.0.0.1:1/x.deb\r\n",
                                "Location: http://127.0.0.1:1/x.deb\r\n",
                                "X-Version: 9.0\r\nLocation: file:///tmp/x.deb\r\n", "X-Version: 9.0\r\n"}) {
        SCOPED_TRACE(headers);
        Rig rig;
        rig.server.On("/check", TestServer::Reply("200 OK", headers, ""));
        rig.Make("/check");
        rig.RunCheck();
        EXPECT_TRUE(rig.r.balloons.empty());
        EXPECT_TRUE(rig.r.questions.empty());
        EXPECT_EQ(rig.r.checked, 1);
        // A single request proves that no download or signature fetch was tried.
        EXPECT_EQ(rig.server.Requests().size(), 1u);
    }
}

TEST(UpdateCheck, FailedCheckShowsNothingAndStillCounts) {
    Rig rig;
    // The reply's headers never end with a blank line. The check must still finish and call
    // checked once, without asking or telling anything.
    rig.server.On("/check", TestServer::Drip("HTTP/1.0 200 OK\r\nX-Version: 9.9", 300));
    rig.Make("/check");
    rig.RunCheck();
    EXPECT_EQ(rig.r.checked, 1);
    EXPECT_TRUE(rig.r.questions.empty());
    EXPECT_TRUE(rig.r.told.empty());

    // Nobody listens at the address.
    QTcpServer probe;
    // Listening on port 0 takes a free port; closing it at once leaves a port where nothing
    // answers.
    probe.listen(QHostAddress::LocalHost, 0);
    const auto port = probe.serverPort();
    probe.close();
    // Only the address is set; every other setting and hook stays at its default.
    UpdateCheckSetup s;
    s.checkAddress = "http://127.0.0.1:" + std::to_string(port) + "/check";
    UpdateCheckHooks h;
    int checked = 0;
    h.checked = [&] { ++checked; };
    // The comma operator records a test failure if the user is ever asked, then returns true.
    h.askYesNo = [&](const std::string&, const std::string&) { return ADD_FAILURE(), true; };
    UpdateCheck check(rig.texts, s, h);
    check.StartCheck();
    test::RunUntil([&] { return checked > 0; }, 10000);
    EXPECT_EQ(checked, 1);
}

TEST(UpdateCheck, UntrustedDownloadsAreDeletedAndNeverStarted) {
    // Each case downloads the installer after a yes and expects one specific message. A signature
    // over other bytes or a wrong version in the trusted comment yields UpdateBadSignature. A
    // missing or unparseable signature yields UpdateUnsigned.
    struct Case {
        const char* name;
        bool signatureServed;
        std::string signedBytes;
        std::string comment;
        int message;
    } cases[] = {
        {"tampered", true, kInstaller + "x", "dorvane version:6.0.0.1", msg::UpdateBadSignature},
        {"unsigned", false, "", "", msg::UpdateUnsigned},
        {"older installer offered as newer", true, kInstaller, "dorvane version:5.0",
         msg::UpdateBadSignature},
        {"garbage signature", true, "", "", msg::UpdateUnsigned},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Rig rig;
        rig.Offer("6.0.0.1", "/dl/Dorvane.AppImage");
        rig.server.On("/dl/Dorvane.AppImage", TestServer::Reply("200 OK", "", kInstaller));
        if (k.signatureServed) {
            // A case with an empty comment serves text that is not a minisign signature at all.
            const std::string sig = k.comment.empty() ? std::string("not a signature\n")
                                                      : rig.signer.Sign(k.signedBytes, k.comment);
            rig.server.On("/dl/Dorvane.AppImage.minisig", TestServer::Reply("200 OK", "", sig));
        }
        rig.Make("/check");
        rig.RunCheck();
        // Exactly one question shows the offer was made and accepted before the download was
        // rejected.
        EXPECT_EQ(rig.r.questions.size(), 1u);
        EXPECT_TRUE(rig.r.started.empty());
        EXPECT_EQ(rig.r.quit, 0);
        EXPECT_EQ(rig.r.told, std::vector<std::string>{rig.texts.Msg(k.message, "6.0.0.1")});
        // Both the downloaded installer and any part file must be gone.
        EXPECT_TRUE(rig.Files().empty());
        EXPECT_EQ(rig.r.closed, 1);
    }
}

TEST(UpdateCheck, HostileDownloadEndsAndLeavesNothing) {
    Rig rig;
    rig.Offer("6.0.0.1", "/dl/big.deb");
    rig.server.On("/dl/big.deb.minisig",
                  TestServer::Reply("200 OK", "", rig.signer.Sign("x", "version:6.0.0.1")));
    // The server announces 10,737,418,240 bytes and keeps sending. The 1 MiB limit or the 3-second
    // download time must end the transfer.
    rig.server.On("/dl/big.deb",
                  TestServer::Flood("HTTP/1.0 200 OK\r\nContent-Length: 10737418240\r\n\r\n", "x"));
    rig.Make("/check");
    rig.RunCheck();
    EXPECT_TRUE(rig.r.started.empty());
    EXPECT_TRUE(rig.r.told.empty()); // a failed download shows nothing
    EXPECT_TRUE(rig.Files().empty());
    // The check must not be left in the downloading state after the aborted transfer.
    EXPECT_FALSE(rig.check->Downloading());
}

TEST(UpdateCheck, DeclinedOfferDownloadsNothing) {
    Rig rig;
    // Declining means only the HEAD request reaches the server.
    rig.answer = false;
    rig.Offer("6.0.0.1", "/dl/x.deb");
    rig.Make("/check");
    rig.RunCheck();
    EXPECT_EQ(rig.r.questions.size(), 1u);
    EXPECT_EQ(rig.server.Requests().size(), 1u);
    EXPECT_EQ(rig.r.checked, 1);
}

TEST(UpdateSignature, MadeByTheMinisignTool) {
    // Fixtures made by the minisign tool itself, which prove the format matches the tool and not
    // only TestSigner.
    const fs::path data = DORVANE_NET_TEST_DATA;
    const auto key = ParseUpdateKey(ReadAll(data / "signer.pub"));
    ASSERT_TRUE(key);
    const std::string sig = ReadAll(data / "signed.txt.minisig");
    EXPECT_EQ(CheckUpdateSignature(data / "signed.txt", sig, *key, "1.2.3"), SignatureCheck::Good);
    EXPECT_EQ(CheckUpdateSignature(data / "signed.txt", sig, *key, "1.2.4"), SignatureCheck::WrongVersion);
    // The version must match exactly; "1.2" is rejected even though "1.2.3" starts with it.
    EXPECT_EQ(CheckUpdateSignature(data / "signed.txt", sig, *key, "1.2"), SignatureCheck::WrongVersion);
    // Any other file with the same signature fails as a bad signature.
    EXPECT_EQ(CheckUpdateSignature(data / "signer.pub", sig, *key, "1.2.3"), SignatureCheck::BadSignature);
    EXPECT_EQ(CheckUpdateSignature(data / "missing", sig, *key, "1.2.3"), SignatureCheck::Unreadable);
    TestSigner other;
    // A fresh signer's key has a different key id and public key, which is reported as WrongKey.
    EXPECT_EQ(CheckUpdateSignature(data / "signed.txt", sig, other.Key(), "1.2.3"), SignatureCheck::WrongKey);
    // The program's own key is a real key.
    EXPECT_TRUE(BuiltInUpdateKey());
}

} // namespace
} // namespace dorvane::net
