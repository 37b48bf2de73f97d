#pragma once
// The one settings record: what the user chose for scans, views and recovery. Its store
// (the per-user file) lives with the program; the engine only reads the record. Each member
// notes the value name it is stored under.

#include <cstdint>
#include <string>

namespace dorvane {

struct TProgramSettings {
    std::int32_t language = 0;           // language: always 10000
    bool adminMode = false;              // not stored
    std::int32_t updateCheckPeriod = 0;  // chkp: 0 never, 1 weekly, 2 two weeks, 3 monthly
    std::int32_t lastUpdateCheckDay = 0; // lchk: day number of the last check
    bool keepFolderStructure = false;    // kfs
    bool restoreTimestamps = false;      // rts
    bool fatOptimization = false;        // efo
    bool checkFileHeaders = false;       // cft: verify image headers before rating
    bool deepScan = false;               // ds
    bool smartScan = false;              // sms
    std::int32_t smartTypeMask = 0;      // mask1: bit n = SmartScan type n
    std::int32_t deepScanTune = 0;       // tune: 0 quality … 7 speed
    bool rawScan = false;                // rs
    bool detectExistingFiles = false;    // dtex: cluster scans list live entries too
    bool smartScanExistingFiles = false; // sdtex: carve in clusters of live files too
    bool detectZeroSizedFiles = false;   // zf
    bool disableExitPopup = false;       // dsp
    bool launchWizard = false;           // wizard
    bool efsRestore = false;             // efs
    bool sendBugReports = false;         // log
    bool hexPreview = false;             // hex
    std::string efsWorkspaceDrive;       // efsd: letter of the EFS workspace drive
    std::string targetFolder;            // path: recovery target folder
    std::int32_t nameColumnWidth = 0;    // cw0
    std::int32_t pathColumnWidth = 0;    // cw1
};

} // namespace dorvane
