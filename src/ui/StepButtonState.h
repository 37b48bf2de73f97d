#pragma once
// The picture states of the two step buttons: 0 "stop" look, 2 normal, 4 normal after a
// scan with results, 6 disabled; 1, 3 and 5 are the hovered forms of 0, 2 and 4.

namespace dorvane::ui {

enum StepState : int {
    kStepStop = 0,
    kStepNormal = 2,
    kStepResults = 4,
    kStepDisabled = 6,
};

inline bool StepHovered(int state) {
    return state == 1 || state == 3 || state == 5;
}

// The mouse entered the button or its caption.
inline int StepEnter(int state) {
    return state == kStepDisabled || StepHovered(state) ? state : state + 1;
}

// The mouse left the button or its caption.
inline int StepLeave(int state) {
    return StepHovered(state) ? state - 1 : state;
}

// Setting another state while the pointer rests on the button keeps it hovered; setting
// the hovered state's own base state shows the plain picture.
inline int StepSet(int current, int wanted) {
    const bool base = wanted == kStepStop || wanted == kStepNormal || wanted == kStepResults;
    if (base && StepHovered(current) && current != wanted + 1) return wanted + 1;
    return wanted;
}

} // namespace dorvane::ui
