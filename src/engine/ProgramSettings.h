#pragma once
// The one settings record: what the user chose for scans, views and recovery. Its store
// (the per-user file) lives with the program; the engine only reads the record.

#include <cstdint>
#include <string>

namespace dorvane {

struct TProgramSettings {
    std::int32_t language = 0;
    bool adminMode = false; // not stored
    std::int32_t chkp = 0;
    std::int32_t lchk = 0;
    bool kfs = false;
    bool rts = false;
    bool efo = false;
    bool cft = false;
    bool ds = false;
    bool sms = false;
    std::int32_t mask1 = 0;
    std::int32_t tune = 0;
    bool rs = false;
    bool dtex = false;
    bool sdtex = false;
    bool zf = false;
    bool dsp = false;
    bool wizard = false;
    bool efs = false;
    bool log = false;
    bool hex = false;
    std::string efsd;
    std::string path;
    std::int32_t cw0 = 0;
    std::int32_t cw1 = 0;
};

} // namespace dorvane
