#pragma once
// Scan contexts for tests that drive the analysers and readers through a Session: the
// current drive's context, kept alive (with its device open) while the session, that
// drive and the catalogue's copy of it stay the same, so objects holding it may outlive
// the call that asked for it.

#include "app/Session.h"
#include "engine/ScanContext.h"

namespace dorvane::test {

ScanContext& Ctx(Session& s);

// A context over a drive of its own, with no bytes: for parts that only fill or rate the
// catalogue.
struct OwnContext {
    explicit OwnContext(Session& s)
        : ctx(s.Reporter(), s.stopRequest, s.texts, s.settings, s.catalogue, drive, 0, nullptr) {}
    DriveInfo drive;
    ScanContext ctx;
};

} // namespace dorvane::test
