#ifndef GLOBAL_H
#define GLOBAL_H

#include <QObject>

// Enumerations shared by the back end, the screens and QML.
class Global : public QObject
{
    Q_OBJECT
public:
    enum NotificationType {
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

    enum TestMode { FAILSAFE = 0, FASTTRACK = 1 };
    Q_ENUM(TestMode)

    // "undefinded" is the spelling QML and the logs use.
    enum TreatMode {
        undefinded = 0,
        initialization = 1,
        measurementstart = 2,
        measurement = 3,
        barcodecard = 4
    };
    Q_ENUM(TreatMode)

    enum SkipIncubationMode { SkipIncubationNotPossible = 0, SkipIncubationPossible = 1 };
    Q_ENUM(SkipIncubationMode)

    enum IdTypeMode { PatientId = 0, SpecimenId = 1 };
    Q_ENUM(IdTypeMode)

    // Green2 is the image sensor's second green gain. The fixed underlying
    // type makes 255, the "no colour" value of conversions and commands, a
    // valid value of the type.
    enum Color : int { Red = 0, Green = 1, Blue = 2, Green2 = 3 };

    enum ErrorSeverity { SeverityError = 0, SeverityWarning = 1 };

    explicit Global(QObject* parent = nullptr);
};

Q_DECLARE_METATYPE(Global::Color)

#endif // GLOBAL_H
