#pragma once
// The program's pictures, drawn here so that they scale and stay one look: the step
// button states, the condition and tree icons, the header strip and the program icon.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace dorvane::ui::art {

inline const QColor kHeaderTop{23, 52, 104};
inline const QColor kHeaderBottom{12, 31, 66};
inline const QColor kOddRow{239, 243, 254};
inline const QColor kLinkUnderline{0, 255, 134};

// Step button picture of state 0..6 (0/1 stop, 2/3 normal, 4/5 after results, 6 disabled).
QPixmap StepPicture(int state, QSize size);
// Status icon of ConditionIcon's number (0 excellent .. 4 overwritten).
QIcon ConditionIcon(int icon);
// Tree icons: 0 computer, 1 drive, 2 folder, 3 deleted folder; type groups use 4 + n.
QIcon TreeIcon(int icon);
QIcon ProgramIcon();
// A file-type icon: a page with the extension on a band coloured by its kind, size
// logical pixels square, drawn for the device pixel ratio dpr.
QPixmap TypeBadge(const QString& extension, int size, qreal dpr);
// A step's number in a circle, size logical pixels square.
QPixmap StepNumber(int number, int size, qreal dpr);
// The drawn stand-in of a dialog picture (a raw-data resource number) at that size.
QPixmap DialogPicture(int number, QSize size);

} // namespace dorvane::ui::art
