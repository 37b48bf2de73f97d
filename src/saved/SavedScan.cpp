/*
 * Saves a session's scan to a new SQLite file and loads one back into a LoadedScan. Saver writes
 * everything in one transaction, in order: source identities, meta values and settings, drives
 * with their extension records, folder tables, then found files, with folder texts interned by id.
 * Loader reads the tables back in a fixed order because later tables depend on earlier ones. It
 * checks every row: a malformed table or drive fails the load, while a bad folder, extension
 * record or file row is skipped and counted. AdoptScan then swaps the result into a Session.
 */
#include "saved/SavedScan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <unistd.h>

#include <fmt/format.h>

#include "app/Session.h"
#include "base/CheckedMath.h"
#include "engine/DateText.h"
#include "saved/SavedScanSchema.h"
#include "saved/SqliteDb.h"

namespace dorvane {

namespace {

constexpr std::size_t kMaxDrives = Catalogue::kDriveGone;   // drive indexes are one byte, 255 = gone
constexpr std::int64_t kMaxRecords = 200'000'000;           // far above any real volume
constexpr std::size_t kMaxNameBytes = 1024;                 // 255 UTF-16 units are at most 765
constexpr std::size_t kMaxBlobItems = std::size_t{1} << 24; // per drive or record list
constexpr std::size_t kMaxRecordBlob = 64 << 10;            // one MFT record

// Integers are kept little-endian in blobs, 8 bytes each (4 for the cluster marks).
template <class T>
std::vector<std::uint8_t> PackInts(const std::vector<T>& v) {
    // Copies the vector's memory as it is. An empty vector gives an empty blob, and memcpy is
    // skipped then because data() may be null.
    std::vector<std::uint8_t> out(v.size() * sizeof(T));
    if (!v.empty()) std::memcpy(out.data(), v.data(), out.size());
    return out;
}

template <class T>
bool UnpackInts(const std::vector<std::uint8_t>& blob, std::vector<T>& out) {
    // A blob whose size is not a whole number of items, or that holds more than kMaxBlobItems, is
    // refused. This bounds the allocation made from a saved file's contents.
    if (blob.size() % sizeof(T) != 0 || blob.size() / sizeof(T) > kMaxBlobItems) return false;
    out.resize(blob.size() / sizeof(T));
    if (!blob.empty()) std::memcpy(out.data(), blob.data(), blob.size());
    return true;
}

// Settings that decide what a scan found, kept so an opened scan knows how it was made.
struct SettingValue {
    // Each entry sets exactly one of flag and number and leaves the other null. The same table
    // drives saving, loading and AdoptScan, so a setting added here travels through all three.
    const char* key;
    bool TProgramSettings::*flag;
    std::int32_t TProgramSettings::*number;
};
constexpr SettingValue kSettings[] = {
    {"deep_scan", &TProgramSettings::deepScan, nullptr},
    {"raw_scan", &TProgramSettings::rawScan, nullptr},
    {"smart_scan", &TProgramSettings::smartScan, nullptr},
    {"smart_type_mask", nullptr, &TProgramSettings::smartTypeMask},
    {"deep_scan_tune", nullptr, &TProgramSettings::deepScanTune},
    {"detect_existing_files", &TProgramSettings::detectExistingFiles, nullptr},
    {"smart_scan_existing_files", &TProgramSettings::smartScanExistingFiles, nullptr},
    {"detect_zero_sized_files", &TProgramSettings::detectZeroSizedFiles, nullptr},
    {"check_file_headers", &TProgramSettings::checkFileHeaders, nullptr},
    {"fat_optimization", &TProgramSettings::fatOptimization, nullptr},
};

bool IsHexHash(const std::string& s) {
    // Exactly 64 lowercase hex digits; upper case is refused.
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool SafeComponent(const std::string& name) {
    // A name passes when it is at most kMaxNameBytes long and holds neither '/' nor a NUL, so it
    // cannot add a path level.
    return name.size() <= kMaxNameBytes && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// --- saving --------------------------------------------------------------------------

// A row of the drive table: the catalogue's copy of a scanned drive (what the analysers
// found on it) or, for an index it holds none for, the drive list's entry. Only taken
// drives have found files and a source whose identity is kept.
struct DriveRow {
    const DriveInfo* drive = nullptr;
    bool taken = false;
};

// Collects the rows to write for one save. It borrows the ScanToSave and the database, which must
// outlive it.
class Saver {
  public:
    Saver(const ScanToSave& s, SqliteDb& db) : s_(s), db_(db) {
        // Drive indexes run from 0 to kMaxDrives - 1. The catalogue's copy wins over the drive
        // list's, and an index neither one holds stays a row with a null drive.
        for (std::size_t i = 0; i < kMaxDrives; ++i) {
            if (auto known = s.catalogue.Drive(i)) {
                rows_.resize(i + 1);
                // A catalogue drive is taken unless it is marked gone.
                rows_[i] = {&known->drive, !known->gone.load()};
                // Holding the shared pointer keeps known->drive alive, since rows_ stores only a
                // plain pointer to it.
                held_.push_back(std::move(known));
            } else if (i < s.drives.size()) {
                rows_.resize(i + 1);
                rows_[i] = {&s.drives[i], false};
            }
        }
    }

    bool Run(bool interrupted, std::string& error) {
        // Journaling and syncing are off; the file is new, and SaveScan removes it on any failure.
        if (!db_.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA page_size=4096") ||
            !db_.Exec(saved_sql::kCreate) || !db_.Exec("BEGIN")) {
            error = db_.Error();
            return false;
        }
        // Sources must run before Drives, which looks up the ids Sources assigns. A step that
        // fails without setting error takes the database's message.
        if (!Sources(error) || !Meta(interrupted) || !Drives() || !Folders() || !Files()) {
            if (error.empty()) error = db_.Error();
            return false;
        }
        if (!db_.Exec("COMMIT")) {
            error = db_.Error();
            return false;
        }
        return true;
    }

  private:
    bool Sources(std::string& error) {
        for (const DriveRow& row : rows_) {
            if (!row.taken) continue;
            for (const std::string* p : {&row.drive->DeviceName, &row.drive->PhysicalPath}) {
                // A device or disk shared by several drives is identified and stored once; an
                // empty path has no source.
                if (p->empty() || sourceIds_.count(*p)) continue;
                const auto id = ReadSourceIdentity(*p, error);
                if (!id) {
                    // The error from ReadSourceIdentity is prefixed with the path it concerns.
                    error = fmt::format("{}: {}", *p, error);
                    return false;
                }
                SqliteStatement st(db_.Handle(),
                                   "INSERT INTO sources(id,path,size,hash) VALUES(?1,?2,?3,?4)");
                // Ids start at 1 in insertion order, because 0 means no source in the drive rows.
                const auto n = static_cast<std::int64_t>(sourceIds_.size() + 1);
                st.Bind(1, n);
                st.Bind(2, id->Path);
                st.Bind(3, id->Size);
                st.Bind(4, id->Hash);
                if (!st.Run()) return false;
                sourceIds_[*p] = n;
            }
        }
        return true;
    }

    bool Meta(bool interrupted) {
        SqliteStatement st(db_.Handle(), "INSERT INTO meta(key,value) VALUES(?1,?2)");
        // put binds and runs the one prepared statement for each key; the && chain stops at the
        // first failure.
        const auto put = [&st](const char* key, auto value) {
            st.Bind(1, std::string_view(key));
            st.Bind(2, value);
            return st.Run();
        };
        const TProgramSettings& set = s_.settings;
        bool ok = put("schema_version", std::int64_t{kSavedScanSchema}) &&
                  put("program", std::string_view("dorvane")) &&
                  put("program_version", std::string_view(DORVANE_VERSION)) &&
                  put("saved_at", std::string_view(UtcNowText())) &&
                  put("interrupted", std::int64_t{interrupted}) &&
                  put("mode", std::string_view(ScanModeName(set.deepScan, set.rawScan, set.smartScan))) &&
                  put("fat_second_copy_only", std::int64_t{s_.fatSecondCopyOnly});
        std::string folders;
        // Each queued folder is followed by a newline, and Loader::Meta splits on it again.
        for (const std::string& f : s_.queuedFolders)
            folders += f + '\n';
        ok = ok && put("queued_folders", std::string_view(folders));
        for (const SettingValue& v : kSettings)
            ok = ok && put(v.key, v.flag ? std::int64_t{set.*v.flag} : std::int64_t{set.*v.number});
        return ok;
    }

    bool Drives() {
        SqliteStatement st(db_.Handle(), saved_sql::kInsertDrive);
        SqliteStatement ext(db_.Handle(), "INSERT INTO extension_records VALUES(?1,?2,?3,?4,?5)");
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (!rows_[i].drive) continue;
            const DriveInfo& d = *rows_[i].drive;
            const bool taken = rows_[i].taken;
            int n = 0;
            // An untaken drive, or a path with no stored identity, gets source 0.
            const auto source = [this, taken](const std::string& p) -> std::int64_t {
                const auto it = sourceIds_.find(p);
                return !taken || it == sourceIds_.end() ? 0 : it->second;
            };
            // The bind order must match the columns of saved_sql::kInsertDrive and the read order
            // in Loader::Drives.
            st.Bind(++n, static_cast<std::int64_t>(i));
            st.Bind(++n, std::int64_t{taken});
            st.Bind(++n, source(d.DeviceName));
            st.Bind(++n, source(d.PhysicalPath));
            st.Bind(++n, std::int64_t{d.Letter});
            st.Bind(++n, d.DeviceName);
            st.Bind(++n, d.DeviceOffset);
            st.Bind(++n, d.PhysicalPath);
            st.Bind(++n, d.Caption);
            st.Bind(++n, std::int64_t{d.DiskNumber});
            st.Bind(++n, d.ExtentOffset);
            st.Bind(++n, d.ExtentLength);
            st.Bind(++n, std::int64_t{d.MftRecordCount});
            st.Bind(++n, std::int64_t{d.DriveType});
            st.Bind(++n, d.RegionStart);
            st.Bind(++n, d.RegionEnd);
            st.Bind(++n, d.SizeMB);
            st.Bind(++n, std::int64_t{d.Selected});
            st.Bind(++n, std::int64_t{d.FsType});
            st.Bind(++n, std::int64_t{d.BytesPerCluster});
            st.Bind(++n, d.TotalBytes);
            st.Bind(++n, d.FreeBytes);
            st.Bind(++n, d.Label);
            st.Bind(++n, d.MountPoint);
            st.Bind(++n, d.FsName);
            st.Bind(++n, std::int64_t{d.SectorBytes});
            st.Bind(++n, d.TotalSectors);
            st.Bind(++n, d.FatClusters);
            st.Bind(++n, std::int64_t{d.FatSectorsPerCluster});
            st.Bind(++n, std::int64_t{d.FatDataStart});
            st.Bind(++n, std::int64_t{d.FatRootCluster});
            st.Bind(++n, std::int64_t{d.FatCount});
            st.Bind(++n, std::int64_t{d.FatReserved});
            st.Bind(++n, std::int64_t{d.FatSize});
            st.Bind(++n, std::int64_t{d.Fat32Found});
            st.Bind(++n, std::int64_t{d.NtfsFound});
            st.Bind(++n, d.NtfsClusters);
            st.Bind(++n, std::int64_t{d.NtfsSectorsPerCluster});
            st.Bind(++n, std::int64_t{d.RecordBytes});
            st.BindBlob(++n, PackInts(d.ClusterMarks));
            st.BindBlob(++n, PackInts(d.MftPositions));
            // Each MFT start is flattened into two integers, sector then volume offset. The loader
            // pairs them back up and refuses an odd count.
            std::vector<std::int64_t> starts;
            for (const FoundMftStart& m : d.MftStarts) {
                starts.push_back(m.Sector);
                starts.push_back(m.VolumeOffset);
            }
            st.BindBlob(++n, PackInts(starts));
            if (!st.Run()) return false;
            // Extension records are kept only for taken drives, the only ones loaded back into the
            // catalogue.
            if (!taken) continue;
            for (const FoundExtensionRecord& e : d.ExtensionRecords) {
                ext.Bind(1, static_cast<std::int64_t>(i));
                ext.Bind(2, std::int64_t{e.Number});
                ext.Bind(3, std::int64_t{e.Base});
                ext.Bind(4, e.Size);
                ext.BindBlob(5, e.Record);
                if (!ext.Run()) return false;
            }
        }
        return true;
    }

    bool FolderRows(SqliteStatement& st, std::int64_t drive, const std::vector<FolderInfo>& table) {
        for (std::size_t pos = 0; pos < table.size(); ++pos) {
            const FolderInfo& f = table[pos];
            st.Bind(1, drive);
            // The position is stored so that loading ordered by drive and pos rebuilds each table
            // in its original order.
            st.Bind(2, static_cast<std::int64_t>(pos));
            st.Bind(3, std::int64_t{f.Id});
            st.Bind(4, std::int64_t{f.FsType});
            st.Bind(5, std::int64_t{f.DriveLetter});
            st.Bind(6, std::int64_t{f.Location});
            st.Bind(7, std::int64_t{f.ParentId});
            st.Bind(8, f.Name);
            st.Bind(9, std::int64_t{f.Deleted});
            if (!st.Run()) return false;
        }
        return true;
    }

    bool Folders() {
        SqliteStatement st(db_.Handle(), "INSERT INTO folders VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)");
        auto& cat = const_cast<Catalogue&>(s_.catalogue); // the table accessors are not const
        // Drive -1 stands for the catalogue's shared folder list; each taken drive then writes its
        // own table.
        if (!FolderRows(st, -1, cat.Folders())) return false;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].taken && !FolderRows(st, static_cast<std::int64_t>(i), cat.FolderTable(i)))
                return false;
        return true;
    }

    std::int64_t FolderTextId(SqliteStatement& st, const SharedText& text) {
        if (!text) return 0;
        // Texts are keyed by the address of the shared string, so records sharing one text store
        // it once. Ids start at 1 because 0 means no folder.
        const auto [it, added] = folderIds_.try_emplace(text.get(), folderIds_.size() + 1);
        if (added) {
            st.Bind(1, it->second);
            st.Bind(2, *text);
            // -1 tells Files that the insert failed.
            if (!st.Run()) return -1;
        }
        return it->second;
    }

    bool Files() {
        SqliteStatement st(db_.Handle(), saved_sql::kInsertFile);
        SqliteStatement texts(db_.Handle(), "INSERT INTO folder_texts(id,text) VALUES(?1,?2)");
        const Catalogue& cat = s_.catalogue;
        for (std::size_t pos = 0; pos < cat.Count(); ++pos) {
            const FileInfo& f = cat.At(pos);
            // A drive that went away took its records with it: they are not shown either.
            if (f.DriveIndex >= rows_.size() || !rows_[f.DriveIndex].taken) continue;
            const std::int64_t folder = FolderTextId(texts, f.Folder);
            if (folder < 0) return false;
            int n = 0;
            // The record's catalogue position goes first. The bind order must match
            // saved_sql::kInsertFile and Loader::Files.
            st.Bind(++n, static_cast<std::int64_t>(pos));
            st.Bind(++n, f.Name);
            st.Bind(++n, std::int64_t{f.DriveIndex});
            st.Bind(++n, std::int64_t{f.Source});
            st.Bind(++n, std::int64_t{f.DriveLetter});
            st.Bind(++n, std::int64_t{f.ParentId});
            st.Bind(++n, std::int64_t{f.TypeIndex});
            st.Bind(++n, std::int64_t{f.Condition});
            st.Bind(++n, std::int64_t{f.Selected});
            st.Bind(++n, std::int64_t{f.DataInRecord});
            st.Bind(++n, std::int64_t{f.Exists});
            st.Bind(++n, std::int64_t{f.Encrypted});
            st.Bind(++n, std::int64_t{f.RunsPending});
            st.Bind(++n, std::int64_t{f.RecordId});
            st.Bind(++n, std::int64_t{f.AuxOffset});
            st.Bind(++n, f.Size);
            st.Bind(++n, f.Location);
            st.Bind(++n, f.Created);
            st.Bind(++n, f.Modified);
            st.Bind(++n, f.AuxCluster);
            st.Bind(++n, f.RecordSector);
            if (folder)
                st.Bind(++n, folder);
            else
                st.BindNull(++n);
            if (f.DiskPath)
                st.Bind(++n, *f.DiskPath);
            else
                st.BindNull(++n);
            // Each category word takes its own column, as many as f.Categories holds.
            for (std::uint64_t c : f.Categories)
                st.Bind(++n, static_cast<std::int64_t>(c));
            if (f.DataRecordRefs.empty())
                st.BindNull(++n);
            else
                st.BindBlob(++n, PackInts(f.DataRecordRefs));
            // Content is stored as its underlying value. The loader maps 1 and 2 back and reads
            // anything else as unchecked.
            st.Bind(++n, std::int64_t{static_cast<std::uint8_t>(f.Content)});
            if (f.ContentDamage)
                st.Bind(++n, *f.ContentDamage);
            else
                st.BindNull(++n);
            if (!st.Run()) return false;
        }
        return true;
    }

    const ScanToSave& s_;
    SqliteDb& db_;
    std::vector<DriveRow> rows_;
    std::vector<std::shared_ptr<CatalogueDrive>> held_; // the rows' drives while saving
    std::map<std::string, std::int64_t> sourceIds_;
    std::map<const std::string*, std::int64_t> folderIds_;
};

// --- loading -------------------------------------------------------------------------

class Loader {
  public:
    // Borrows the database, the result it fills and the optional name test; the caller keeps all
    // three alive across Run.
    Loader(SqliteDb& db, LoadResult& r, const NameTest& names) : db_(db), r_(r), names_(names) {}

    bool Run(LoadedScan& s) {
        // This order is required: Drives looks up sources, later steps ask Taken(), which Drives
        // fills, and Files looks up the ids FolderTexts stored.
        return Meta(s) && Sources() && Drives(s) && ExtensionRecords(s) && FolderTexts(s) && Folders(s) &&
               Files(s);
    }

  private:
    bool Fail(std::string text) {
        r_.Error = std::move(text);
        return false;
    }
    // Used where SQLite itself reported the error, so its message is kept in the text.
    bool Damaged() { return Fail("the saved scan is damaged (" + db_.Error() + ")"); }
    void Skip(std::string why) {
        // Only the first reason is kept; Skipped counts all of them.
        if (r_.Skipped++ == 0) r_.FirstSkipReason = std::move(why);
    }

    bool Meta(LoadedScan& s) {
        SqliteStatement st(db_.Handle(), "SELECT key, value FROM meta");
        if (!st.Ok()) return Fail("not a saved scan of this program (" + db_.Error() + ")");
        std::map<std::string, std::pair<std::int64_t, std::string>> meta;
        // The 1,002nd row fails the load. Each value is read both as integer and as text, since
        // each key is used one way or the other.
        for (int rows = 0; st.Step(); ++rows) {
            if (rows > 1000) return Fail("not a saved scan of this program (too many settings)");
            meta[st.Text(0)] = {st.Int(1), st.Text(1)};
        }
        if (!st.Done()) return Damaged();
        const auto schema = meta.find("schema_version");
        if (meta.find("program") == meta.end() || meta["program"].second != "dorvane" || schema == meta.end())
            return Fail("not a saved scan of this program");
        // The schema must match exactly; the message shows the stored value as text.
        if (schema->second.first != kSavedScanSchema)
            return Fail(fmt::format("saved with schema version {}; this program reads version {}",
                                    schema->second.second, kSavedScanSchema));
        SavedScanInfo& info = r_.Info;
        info.Schema = kSavedScanSchema;
        // operator[] inserts (0, "") for a missing key, so an absent value reads as 0 or empty
        // instead of failing the load.
        info.ProgramVersion = meta["program_version"].second;
        info.SavedAt = meta["saved_at"].second;
        info.Interrupted = meta["interrupted"].first != 0;
        info.Mode = meta["mode"].second;
        for (const SettingValue& v : kSettings) {
            const auto it = meta.find(v.key);
            // A setting missing from the file keeps the value already in s.settings.
            if (it == meta.end()) continue;
            if (v.flag)
                s.settings.*v.flag = it->second.first != 0;
            else
                s.settings.*v.number = static_cast<std::int32_t>(it->second.first);
        }
        s.fatSecondCopyOnly = meta["fat_second_copy_only"].first != 0;
        s.queuedFolders.clear();
        const std::string& folders = meta["queued_folders"].second;
        // Splits on newlines, drops empty pieces and keeps at most 1,000 folders: "A\n\nB\n" gives
        // A and B.
        for (std::size_t at = 0; at < folders.size() && s.queuedFolders.size() < 1000;) {
            const std::size_t end = std::min(folders.find('\n', at), folders.size());
            if (end > at) s.queuedFolders.push_back(folders.substr(at, end - at));
            at = end + 1;
        }
        return true;
    }

    bool Sources() {
        SqliteStatement st(db_.Handle(), "SELECT id, path, size, hash FROM sources ORDER BY id");
        if (!st.Ok()) return Damaged();
        while (st.Step()) {
            SourceIdentity id{st.Text(1), st.Int(2), st.Text(3)};
            // A source needs a non-empty path without NUL, a non-negative size, a 64-digit hex
            // hash and an id not seen before. At most two sources are accepted per drive index.
            if (id.Path.empty() || id.Path.find('\0') != std::string::npos || id.Size < 0 ||
                !IsHexHash(id.Hash) || r_.Info.Sources.size() >= kMaxDrives * 2 || sources_.count(st.Int(0)))
                return Fail("the saved scan names a source that makes no sense");
            // sources_ maps the file's id to the position in Info.Sources, which Source() reads.
            sources_[st.Int(0)] = r_.Info.Sources.size();
            r_.Info.Sources.push_back(std::move(id));
        }
        return st.Done() || Damaged();
    }

    // The source a drive names; null for 0 (none) and for an id not in the file.
    const SourceIdentity* Source(std::int64_t id) const {
        const auto it = sources_.find(id);
        // An id of 0, or one not stored, gives null; DriveFits refuses that when the drive names a
        // path.
        return it == sources_.end() ? nullptr : &r_.Info.Sources[it->second];
    }

    bool Drives(LoadedScan& s) {
        SqliteStatement st(db_.Handle(), saved_sql::kSelectDrives);
        if (!st.Ok()) return Damaged();
        while (st.Step()) {
            const std::int64_t idx = st.Int(0);
            // Indexes must strictly rise and stay below kMaxDrives, so a repeated or descending
            // index fails the load.
            if (idx < static_cast<std::int64_t>(s.drives.size()) ||
                idx >= static_cast<std::int64_t>(kMaxDrives))
                return Fail("the saved scan's drive list is out of order");
            const auto i = static_cast<std::size_t>(idx);
            DriveInfo d;
            int n = 0;
            const bool taken = st.Int(++n) != 0;
            const SourceIdentity* device = Source(st.Int(++n));
            const SourceIdentity* disk = Source(st.Int(++n));
            const std::int64_t letter = st.Int(++n);
            // A letter outside 'a'..'z' becomes '?'.
            d.Letter = (letter >= 'a' && letter <= 'z') || letter == '?' ? static_cast<char>(letter) : '?';
            d.DeviceName = st.Text(++n);
            d.DeviceOffset = st.Int(++n);
            d.PhysicalPath = st.Text(++n);
            d.Caption = st.Text(++n);
            d.DiskNumber = static_cast<std::uint32_t>(st.Int(++n));
            d.ExtentOffset = st.Int(++n);
            d.ExtentLength = st.Int(++n);
            d.MftRecordCount = static_cast<std::uint32_t>(st.Int(++n));
            d.DriveType = static_cast<std::uint32_t>(st.Int(++n));
            d.RegionStart = st.Int(++n);
            d.RegionEnd = st.Int(++n);
            d.SizeMB = st.Real(++n);
            d.Selected = static_cast<std::uint8_t>(st.Int(++n) != 0);
            d.FsType = static_cast<std::uint8_t>(st.Int(++n) & 0xff);
            d.BytesPerCluster = static_cast<std::uint32_t>(st.Int(++n));
            d.TotalBytes = st.Int(++n);
            d.FreeBytes = st.Int(++n);
            d.Label = st.Text(++n);
            d.MountPoint = st.Text(++n);
            d.FsName = st.Text(++n);
            d.SectorBytes = static_cast<std::uint32_t>(st.Int(++n));
            d.TotalSectors = st.Int(++n);
            d.FatClusters = st.Int(++n);
            d.FatSectorsPerCluster = static_cast<std::uint32_t>(st.Int(++n));
            d.FatDataStart = static_cast<std::uint32_t>(st.Int(++n));
            d.FatRootCluster = static_cast<std::uint32_t>(st.Int(++n));
            d.FatCount = static_cast<std::uint8_t>(st.Int(++n));
            d.FatReserved = static_cast<std::uint16_t>(st.Int(++n));
            d.FatSize = static_cast<std::uint32_t>(st.Int(++n));
            d.Fat32Found = static_cast<std::uint8_t>(st.Int(++n));
            d.NtfsFound = static_cast<std::uint8_t>(st.Int(++n));
            d.NtfsClusters = st.Int(++n);
            d.NtfsSectorsPerCluster = static_cast<std::uint32_t>(st.Int(++n));
            d.RecordBytes = static_cast<std::uint32_t>(st.Int(++n));
            std::vector<std::int64_t> starts;
            // A damaged blob fails the whole load, not just this drive.
            if (!UnpackInts(st.Blob(++n), d.ClusterMarks) || !UnpackInts(st.Blob(++n), d.MftPositions) ||
                !UnpackInts(st.Blob(++n), starts) || starts.size() % 2 != 0)
                return Fail(fmt::format("drive {} of the saved scan is damaged", i + 1));
            for (std::size_t k = 0; k + 1 < starts.size(); k += 2)
                d.MftStarts.push_back({starts[k], starts[k + 1]});
            std::string why;
            // Only taken drives are checked against their sources, since only they are read from.
            if (taken && !DriveFits(d, device, disk, why))
                return Fail(fmt::format("drive {} of the saved scan {}", i + 1, why));
            // A drive without found files is listed only: nothing is read from it.
            if (!taken) d.Selected = 0;
            // Example: rows for indexes 0 and 3 leave drives[1] and drives[2] as default entries.
            s.drives.resize(i); // indexes the file skips stay empty entries
            s.drives.push_back(d);
            if (taken) {
                taken_.resize(i + 1);
                taken_[i] = true;
                // taken_ grows to cover i, so Taken() answers for every index up to the highest
                // one taken.
                s.catalogue.TakeDrive(i, d);
            }
        }
        return st.Done() || Damaged();
    }

    // A drive must lie inside the source it names, so no read of a found file can leave it.
    static bool DriveFits(const DriveInfo& d, const SourceIdentity* device, const SourceIdentity* disk,
                          std::string& why) {
        // A named device or disk must have a stored identity with the same path.
        if (!d.DeviceName.empty() && (!device || device->Path != d.DeviceName)) {
            why = "names a device that is not among its sources";
            return false;
        }
        if (!d.PhysicalPath.empty() && (!disk || disk->Path != d.PhysicalPath)) {
            why = "names a disk that is not among its sources";
            return false;
        }
        const auto inside = [](std::int64_t start, std::int64_t length, std::int64_t size) {
            const auto end = CheckedAdd<std::int64_t>(start, length);
            return start >= 0 && length >= 0 && end && *end <= size;
        };
        // Example: a drive at offset 1 MiB with a 500 GB extent on a 256 GB device is refused. A
        // sum that overflows is refused too.
        if (device && !inside(d.DeviceOffset, d.ExtentLength, device->Size)) {
            why = "reaches past the end of its source";
            return false;
        }
        // Regions are checked against the disk's size, else the device's. With neither size known,
        // only their order and sign are checked.
        const std::int64_t whole = disk ? disk->Size : device ? device->Size : 0;
        if (d.RegionStart < 0 || d.RegionEnd < d.RegionStart || (whole > 0 && d.RegionEnd > whole)) {
            why = "reaches past the end of its source";
            return false;
        }
        // Refuses clusters above 64 MiB, sectors or records above 64 KiB, and negative totals.
        if (d.BytesPerCluster > (64u << 20) || d.SectorBytes > 65536 || d.RecordBytes > 65536 ||
            d.TotalBytes < 0 || d.TotalSectors < 0) {
            why = "has a geometry that makes no sense";
            return false;
        }
        return true;
    }

    bool ExtensionRecords(LoadedScan& s) {
        SqliteStatement st(db_.Handle(), "SELECT drive, number, base, size, record FROM extension_records");
        if (!st.Ok()) return Damaged();
        std::size_t total = 0;
        while (st.Step()) {
            const std::int64_t drive = st.Int(0);
            std::vector<std::uint8_t> record = st.Blob(4);
            // A row is skipped when its drive was not taken, its record exceeds kMaxRecordBlob, or
            // kMaxBlobItems rows were already accepted. All three cases share one reason text.
            if (!Taken(drive) || record.size() > kMaxRecordBlob || ++total > kMaxBlobItems) {
                Skip("an extension record of a drive not in the file");
                continue;
            }
            // Taken drives were given to the catalogue by TakeDrive in Drives, so Drive() finds
            // them here.
            s.catalogue.Drive(static_cast<std::size_t>(drive))
                ->drive.ExtensionRecords.push_back({static_cast<std::uint32_t>(st.Int(1)),
                                                    static_cast<std::uint32_t>(st.Int(2)), st.Int(3),
                                                    std::move(record)});
        }
        return st.Done() || Damaged();
    }

    bool FolderTexts(LoadedScan& s) {
        SqliteStatement st(db_.Handle(), "SELECT id, text FROM folder_texts");
        if (!st.Ok()) return Damaged();
        while (st.Step()) {
            const std::string text = st.Text(1);
            // A folder text is "C:\A\B\": a '/' in it would be a path separator on this system.
            if (text.find('/') != std::string::npos || text.find('\0') != std::string::npos ||
                text.size() > 32 * kMaxNameBytes)
                continue; // its records are skipped
            // A refused text stores no id, so each file row naming it fails with "lies in a folder
            // that is no folder".
            folderTexts_[st.Int(0)] = s.catalogue.InternFolder(text);
        }
        return st.Done() || Damaged();
    }

    bool Folders(LoadedScan& s) {
        SqliteStatement st(db_.Handle(),
                           "SELECT drive, id, fs_type, letter, location, parent_id, name, deleted "
                           "FROM folders ORDER BY drive, pos");
        if (!st.Ok()) return Damaged();
        std::size_t total = 0;
        while (st.Step()) {
            const std::int64_t drive = st.Int(0);
            FolderInfo f;
            f.Id = static_cast<std::int32_t>(st.Int(1));
            f.FsType = static_cast<std::uint8_t>(st.Int(2));
            f.DriveLetter = static_cast<char>(st.Int(3));
            f.Location = static_cast<std::int32_t>(st.Int(4));
            f.ParentId = static_cast<std::int32_t>(st.Int(5));
            f.Name = st.Text(6);
            f.Deleted = static_cast<std::uint8_t>(st.Int(7) != 0);
            // Drive -1 is the shared list and is always accepted. Any other drive must be taken,
            // names must pass SafeComponent, and at most kMaxBlobItems folders are kept.
            if ((drive != -1 && !Taken(drive)) || !SafeComponent(f.Name) || ++total > kMaxBlobItems) {
                Skip(fmt::format("a folder named \"{}\"", f.Name.substr(0, 64)));
                continue;
            }
            if (drive < 0)
                s.catalogue.Folders().push_back(std::move(f));
            else
                s.catalogue.FolderTable(static_cast<std::size_t>(drive)).push_back(std::move(f));
        }
        return st.Done() || Damaged();
    }

    // Why a record cannot be used, or null when it can.
    const char* BadRecord(const FileInfo& f, const TDriveInfoArray& drives,
                          const std::vector<SourceIdentity>& sources) const {
        if (!Taken(f.DriveIndex)) return "names a drive not in the file";
        if (f.Name.empty() || !SafeComponent(f.Name)) return "has a name that is no file name";
        if (f.Source < kSourceFat1216 || f.Source > kSourceCarved) return "comes from an unknown analyser";
        if (f.Size < 0 || f.RecordSector < -1 || f.AuxCluster < 0) return "has a negative size or place";
        const DriveInfo& d = drives[f.DriveIndex];
        // The volume length is the drive's extent, else the largest size among the sources whose
        // path matches its device or disk.
        std::int64_t volume = d.ExtentLength;
        if (volume <= 0)
            for (const SourceIdentity& s : sources)
                if (s.Path == d.DeviceName || s.Path == d.PhysicalPath) volume = std::max(volume, s.Size);
        const bool fat = f.Source == kSourceFat1216 || f.Source == kSourceFat32 || f.Source == kSourceRawFat;
        if (fat && f.Location < 0) return "starts at a negative cluster";
        // Example: a 1 GiB volume with 4,096-byte clusters allows FAT locations up to 262,144 + 2
        // = 262,146.
        if (fat && d.BytesPerCluster > 0 && f.Location > volume / d.BytesPerCluster + 2)
            return "points past the end of its volume";
        if (f.Source == kSourceCarved && f.Location >= 0) {
            // For carved records, Location plus Size must neither overflow nor pass the volume
            // length.
            const auto end = CheckedAdd<std::int64_t>(f.Location, f.Size);
            if (!end || *end > volume) return "points past the end of its volume";
        }
        // RecordSector counts 512-byte sectors; the values -1 and 0 skip this check.
        if (f.RecordSector > 0 && volume > 0 && f.RecordSector > volume / 512)
            return "points past the end of its volume";
        return nullptr;
    }

    bool Files(LoadedScan& s) {
        // When a name test is given, it is registered as the SQL function keep_name and the named
        // query is used.
        if (names_ && !db_.AddTextTest("keep_name", names_)) return Damaged();
        SqliteStatement st(db_.Handle(), names_ ? saved_sql::kSelectFilesNamed : saved_sql::kSelectFiles);
        if (!st.Ok()) return Damaged();
        Catalogue& cat = s.catalogue;
        std::int64_t rows = 0;
        while (st.Step()) {
            // Every row read counts, skipped ones included.
            if (++rows > kMaxRecords) return Fail("the saved scan holds more records than any volume could");
            const std::int64_t drive = st.Int(2);
            // Out of range becomes "gone", which BadRecord refuses.
            FileInfo& f = cat.AddFoundFile(
                drive >= 0 && drive < 255 ? static_cast<std::uint8_t>(drive) : Catalogue::kDriveGone, 0);
            f.Name = st.Text(1);
            int n = 2;
            // Source and Condition are clamped into their types before narrowing, so an
            // out-of-range value cannot wrap into a valid one.
            f.Source = static_cast<std::uint8_t>(std::clamp<std::int64_t>(st.Int(++n), 0, 255));
            f.DriveLetter = static_cast<char>(st.Int(++n));
            f.ParentId = static_cast<std::int32_t>(st.Int(++n));
            f.TypeIndex = static_cast<std::uint16_t>(st.Int(++n));
            f.Condition = static_cast<std::int8_t>(std::clamp<std::int64_t>(st.Int(++n), -128, 127));
            f.Selected = static_cast<std::uint8_t>(st.Int(++n) != 0);
            f.DataInRecord = st.Int(++n) != 0;
            f.Exists = st.Int(++n) != 0;
            f.Encrypted = st.Int(++n) != 0;
            f.RunsPending = st.Int(++n) != 0;
            f.RecordId = static_cast<std::int32_t>(st.Int(++n));
            f.AuxOffset = static_cast<std::int32_t>(st.Int(++n));
            f.Size = st.Int(++n);
            f.Location = st.Int(++n);
            f.Created = st.Real(++n);
            f.Modified = st.Real(++n);
            f.AuxCluster = st.Int(++n);
            f.RecordSector = st.Int(++n);
            bool folderOk = true;
            // A folder id that FolderTexts did not store marks the record bad; NULL means no
            // folder.
            if (!st.IsNull(++n)) {
                const auto it = folderTexts_.find(st.Int(n));
                folderOk = it != folderTexts_.end();
                if (folderOk) f.Folder = it->second;
            }
            if (!st.IsNull(++n)) {
                const std::string disk = st.Text(n);
                // A disk path holding a NUL or longer than 32 * kMaxNameBytes bytes also counts as
                // a bad folder.
                folderOk =
                    folderOk && disk.find('\0') == std::string::npos && disk.size() <= 32 * kMaxNameBytes;
                f.DiskPath = std::make_shared<const std::string>(disk);
            }
            // The category columns follow in the order Saver wrote them.
            for (auto& c : f.Categories)
                c = static_cast<std::uint64_t>(st.Int(++n));
            // A NULL blob means no data record references.
            const bool refsOk = st.IsNull(++n) || UnpackInts(st.Blob(n), f.DataRecordRefs);
            const std::int64_t content = st.Int(++n);
            f.Content = content == 1   ? ContentState::Verified
                        : content == 2 ? ContentState::Damaged
                                       : ContentState::Unchecked;
            // A damage text is kept only for records read as damaged, and is cut to kMaxNameBytes.
            if (!st.IsNull(++n) && f.Content == ContentState::Damaged)
                f.ContentDamage = std::make_shared<const std::string>(st.Text(n).substr(0, kMaxNameBytes));
            // The checks run in order, so the first one that fails names the reason.
            const char* bad = !folderOk ? "lies in a folder that is no folder"
                              : !refsOk ? "has a damaged list of data records"
                                        : BadRecord(f, s.drives, r_.Info.Sources);
            // The letter is the drive's, whatever the row says: the view shows drives by letter.
            if (!bad) f.DriveLetter = s.drives[f.DriveIndex].Letter;
            if (bad) {
                Skip(fmt::format("a record named \"{}\" {}", f.Name.substr(0, 64), bad));
                continue; // the slot is handed out again, emptied
            }
            // Only a committed slot stays in the catalogue, and only those slots are counted in
            // Loaded.
            cat.CommitFoundFile();
            ++r_.Loaded;
        }
        return st.Done() || Damaged();
    }

    bool Taken(std::int64_t drive) const {
        // Indexes outside taken_, such as -1 or kDriveGone, are not taken.
        return drive >= 0 && drive < static_cast<std::int64_t>(taken_.size()) &&
               taken_[static_cast<std::size_t>(drive)];
    }

    SqliteDb& db_;
    LoadResult& r_;
    const NameTest& names_;
    std::vector<bool> taken_; // drives with found files, in the catalogue
    std::map<std::int64_t, std::size_t> sources_;
    std::map<std::int64_t, SharedText> folderTexts_;
};

} // namespace

std::string ScanModeName(bool deepScan, bool rawScan, bool smartScan) {
    // Smart wins over deep and deep over raw; with none set the name is "default".
    return smartScan ? "smart" : deepScan ? "deep" : rawScan ? "raw" : "default";
}

ScanToSave ToSave(const Session& session) {
    return {session.catalogue, session.drives, session.settings, session.fatSecondCopyOnly,
            session.queuedFolders};
}

SaveResult SaveScan(const Session& session, const std::string& path, bool interrupted) {
    return SaveScan(ToSave(session), path, interrupted);
}

SaveResult SaveScan(const ScanToSave& session, const std::string& path, bool interrupted) {
    // The result starts not Ok; every path that does not complete Run leaves an error in it.
    SaveResult r;
    // Made here, exclusively: an existing file (an image, an older scan) is never replaced.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        r.Error = fmt::format("{}: {}", path, std::strerror(errno));
        return r;
    }
    ::close(fd);
    {
        // The block closes the database before a failed file is unlinked below.
        SqliteDb db;
        if (db.Create(path)) {
            Saver saver(session, db);
            r.Ok = saver.Run(interrupted, r.Error);
            if (!r.Ok && r.Error.empty()) r.Error = db.Error();
        } else {
            r.Error = db.Error();
        }
    }
    if (!r.Ok) {
        r.Error = fmt::format("{}: {}", path, r.Error);
        ::unlink(path.c_str()); // ours, made above: half a scan is no saved scan
    }
    return r;
}

LoadResult LoadScan(LoadedScan& scan, const std::string& path, const NameTest& names) {
    LoadResult r;
    SqliteDb db;
    // Opened read-only, so loading cannot change the file.
    if (!db.OpenReadOnly(path)) {
        r.Error = fmt::format("{}: {}", path, db.Error());
        return r;
    }
    Loader loader(db, r, names);
    // Run stops at the first failing step, and r.Error then holds that step's reason.
    r.Ok = loader.Run(scan);
    if (!r.Ok) {
        r.Error = fmt::format("{}: {}", path, r.Error);
        // On failure the partly filled catalogue, folders and drive list are cleared, so the
        // caller never holds half a scan.
        scan.catalogue.ClearCatalogue();
        scan.catalogue.ClearFolders();
        scan.drives.clear();
        r.Loaded = 0;
    }
    return r;
}

void AdoptScan(Session& session, LoadedScan& scan, bool settingsToo) {
    // Swapping leaves the session's previous catalogue in scan, and it is dropped with scan.
    session.catalogue.Swap(scan.catalogue);
    session.drives = std::move(scan.drives);
    session.fatSecondCopyOnly = scan.fatSecondCopyOnly;
    // Settings and queued folders are taken only when settingsToo is set.
    if (!settingsToo) return;
    session.queuedFolders = std::move(scan.queuedFolders);
    for (const SettingValue& v : kSettings) {
        if (v.flag)
            session.settings.*v.flag = scan.settings.*v.flag;
        else
            session.settings.*v.number = scan.settings.*v.number;
    }
}

LoadResult LoadScan(Session& session, const std::string& path, const NameTest& names) {
    LoadedScan scan;
    const LoadResult r = LoadScan(scan, path, names);
    // The scan is adopted even when loading failed. The session then takes the emptied catalogue
    // and drive list and keeps its own settings and queued folders.
    AdoptScan(session, scan, r.Ok);
    return r;
}

} // namespace dorvane
