#pragma once
// The two option boxes of the clean-drive dialog: which may be used for the chosen drive,
// and which operation they choose.

namespace dorvane::ui {

struct CleanBoxes {
    bool allEnabled = false;
    bool allChecked = false;
    bool freeEnabled = false;
    bool freeChecked = true;
};

// freeAllowed: the drive has a file system whose free space can be cleaned.
inline CleanBoxes Reconcile(CleanBoxes b, bool freeAllowed) {
    if (b.allChecked) b.freeChecked = true;
    b.freeEnabled = !b.allChecked && freeAllowed;
    return b;
}

// A drive entry was chosen (or the "[Please select drive]" entry, chosen false).
inline CleanBoxes ChooseDrive(CleanBoxes b, bool chosen, bool systemDrive, bool freeAllowed) {
    if (!chosen) {
        b.allEnabled = b.freeEnabled = false;
        return b;
    }
    b.allEnabled = !systemDrive;
    if (systemDrive) b.allChecked = false;
    return Reconcile(b, freeAllowed);
}

enum class CleanChoice { None, All, Free };

// A box counts only when it is both checked and enabled; "all" before "free".
inline CleanChoice ChosenOperation(const CleanBoxes& b) {
    if (b.allChecked && b.allEnabled) return CleanChoice::All;
    if (b.freeChecked && b.freeEnabled) return CleanChoice::Free;
    return CleanChoice::None;
}

} // namespace dorvane::ui
