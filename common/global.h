#ifndef GLOBAL_H
#define GLOBAL_H

#include <QObject>

// Enumerations shared by the back end, the screens and QML. Each has a fixed
// underlying type: a peer can write any number into an enumeration property,
// and only then is a value outside the list well-defined, so that the
// accessors can refuse it or fold it to a default.
class Global : public QObject
{
    Q_OBJECT
public:
    enum NotificationType : int {
        INFOTYPE = 0,
        SUCCESSTYPE = 1,
        WARNINGTYPE = 2,
        ERRORTYPE = 3,
        FATALERRORTYPE = 4,
        ATTENTION = 5,
        WARNINGYESCANCEL = 6,
        WARNINGSHUTDOWN = 7,
        WARNINGRESET = 8,
        WARNINGCLEANMODE = 9
    };
    Q_ENUM(NotificationType)

    enum TestMode : int { FAILSAFE = 0, FASTTRACK = 1 };
    Q_ENUM(TestMode)

    // "undefinded" is the spelling QML and the logs use.
    enum TreatMode : int {
        undefinded = 0,
        initialization = 1,
        measurementstart = 2,
        measurement = 3,
        barcodecard = 4
    };
    Q_ENUM(TreatMode)

    enum SkipIncubationMode : int { SkipIncubationNotPossible = 0, SkipIncubationPossible = 1 };
    Q_ENUM(SkipIncubationMode)

    enum IdTypeMode : int { PatientId = 0, SpecimenId = 1 };
    Q_ENUM(IdTypeMode)

    // Green2 is the image sensor's second green gain; 255 stands for an unknown name.
    enum Color : int { Red = 0, Green = 1, Blue = 2, Green2 = 3 };

    enum ErrorSeverity : int { SeverityError = 0, SeverityWarning = 1 };

    explicit Global(QObject* parent = nullptr);
};

Q_DECLARE_METATYPE(Global::Color)

#endif // GLOBAL_H
