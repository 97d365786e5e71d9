/*
 * Declares ScreenController, the QObject that gives QML the state machine, the back-end context,
 * the measurement workflow and one viewmodel per screen, each as a read-only pointer property. A
 * caller constructs it, calls init with the back-end context, and only then loads QML, as initUI
 * does. That order matters because every property except currentStateInitialized is CONSTANT, so
 * QML reads each one once. Notifications come in through the public slots, and the private helpers
 * turn viewmodel signals into chart events that are passed to submit by name. The state shared
 * across the class is the set of pointers plus the currentStateInitialized and update-answer
 * flags.
 */
#ifndef SCREENCONTROLLER_H
#define SCREENCONTROLLER_H

#include <QObject>
#include <QString>
#include <QVariant>

#include "common/global.h"
#include "gui/shell/eventlistenerfilter.h"
#include "gui/shell/uistatemachine.h"
#include "gui/shell/messageviewmodel.h"
#include "gui/shell/notificationviewmodel.h"
#include "gui/viewmodels/measurement/barcodeinsertviewmodel.h"
#include "gui/viewmodels/measurement/cassetteinsertviewmodel.h"
#include "gui/viewmodels/measurement/detailresultviewmodel.h"
#include "gui/viewmodels/measurement/homeviewmodel.h"
#include "gui/viewmodels/measurement/initializeviewmodel.h"
#include "gui/viewmodels/measurement/patientidviewmodel.h"
#include "gui/viewmodels/measurement/readbarcodeviewmodel.h"
#include "gui/viewmodels/measurement/reviewresultviewmodel.h"
#include "gui/viewmodels/measurement/selecttestviewmodel.h"
#include "gui/viewmodels/measurement/testviewmodel.h"
#include "gui/viewmodels/measurement/updatetestviewmodel.h"
#include "gui/viewmodels/system/adminareaviewmodel.h"
#include "gui/viewmodels/system/brightnessviewmodel.h"
#include "gui/viewmodels/system/communicationsettingsviewmodel.h"
#include "gui/viewmodels/system/connectstatusviewmodel.h"
#include "gui/viewmodels/system/connectviewmodel.h"
#include "gui/viewmodels/system/datetimeviewmodel.h"
#include "gui/viewmodels/system/edituserviewmodel.h"
#include "gui/viewmodels/system/eventlogviewmodel.h"
#include "gui/viewmodels/system/infomenuviewmodel.h"
#include "gui/viewmodels/system/languageviewmodel.h"
#include "gui/viewmodels/system/loginviewmodel.h"
#include "gui/viewmodels/system/managedataviewmodel.h"
#include "gui/viewmodels/system/networkviewmodel.h"
#include "gui/viewmodels/system/ordermodeviewmodel.h"
#include "gui/viewmodels/system/preferencesviewmodel.h"
#include "gui/viewmodels/system/reviewuserviewmodel.h"
#include "gui/viewmodels/system/securityviewmodel.h"
#include "gui/viewmodels/system/settingsviewmodel.h"
#include "gui/viewmodels/system/shutdownviewmodel.h"
#include "gui/viewmodels/system/statusviewmodel.h"
#include "gui/viewmodels/system/systemviewmodel.h"
#include "gui/viewmodels/system/tempmenuviewmodel.h"
#include "gui/viewmodels/system/updatesoftwareviewmodel.h"

// These three types are used here only through pointers, so forward declarations are enough; code
// that calls their members has to include their full headers.
class ContextBase;
class LanguageTranslation;
class MeasurementWorkflowBase;

// The one object through which the QML interface reaches the program: owns
// the chart and every screen viewmodel, drives the chart from the viewmodels'
// signals and shows every notification.
class ScreenController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool currentStateInitialized READ getCurrentStateInitialized NOTIFY currentStateInitializedChanged)
    Q_PROPERTY(Uistatemachine* stateMachine READ getStateMachine CONSTANT)
    Q_PROPERTY(MeasurementWorkflowBase* measurementWorkflow READ getMeasurementWorkflow CONSTANT)
    Q_PROPERTY(ContextBase* context READ getContext CONSTANT)
    Q_PROPERTY(HomeViewModel* homeViewModel READ getHomeViewModel CONSTANT)
    Q_PROPERTY(PatientIdViewModel* patientIdViewModel READ getPatientIdViewModel CONSTANT)
    Q_PROPERTY(CassetteInsertViewModel* cassetteInsertViewModel READ getCassetteInsertViewModel CONSTANT)
    Q_PROPERTY(TestViewModel* testViewModel READ getTestViewModel CONSTANT)
    Q_PROPERTY(DetailResultViewModel* detailResultViewModel READ getDetailResultViewModel CONSTANT)
    Q_PROPERTY(ReviewResultViewModel* reviewResultViewModel READ getReviewResultViewModel CONSTANT)
    Q_PROPERTY(NotificationViewModel* notificationViewModel READ getNotificationViewModel CONSTANT)
    Q_PROPERTY(SystemViewModel* systemViewModel READ getSystemViewModel CONSTANT)
    Q_PROPERTY(StatusViewModel* statusViewModel READ getStatusViewModel CONSTANT)
    Q_PROPERTY(SettingsViewModel* settingsViewModel READ getSettingsViewModel CONSTANT)
    Q_PROPERTY(InfoMenuViewModel* infomenuViewModel READ getInfoMenuViewModel CONSTANT)
    Q_PROPERTY(EventLogViewModel* eventlogViewModel READ getEventLogViewModel CONSTANT)
    Q_PROPERTY(ConnectStatusViewModel* connectstatusViewModel READ getConnectStatusViewModel CONSTANT)
    Q_PROPERTY(UpdateTestViewModel* updatetestViewModel READ getUpdateTestViewModel CONSTANT)
    Q_PROPERTY(UpdateSoftwareViewModel* updatesoftwareViewModel READ getUpdateSoftwareViewModel CONSTANT)
    Q_PROPERTY(PreferencesViewModel* preferencesViewModel READ getPreferencesViewModel CONSTANT)
    Q_PROPERTY(AdminAreaViewModel* adminareaViewModel READ getAdminAreaViewModel CONSTANT)
    Q_PROPERTY(BarcodeInsertViewModel* barcodeInsertViewModel READ getBarcodeInsertViewModel CONSTANT)
    Q_PROPERTY(ReadBarcodeViewModel* readBarcodeViewModel READ getReadBarcodeViewModel CONSTANT)
    Q_PROPERTY(OrderModeViewModel* orderModeViewModel READ getOrderModeViewModel CONSTANT)
    Q_PROPERTY(SelectTestViewModel* selectTestViewModel READ getSelectTestViewModel CONSTANT)
    Q_PROPERTY(ManageDataViewModel* manageDataViewModel READ getManageDataViewModel CONSTANT)
    Q_PROPERTY(InitializeViewModel* initializeViewModel READ getInitializeViewModel CONSTANT)
    Q_PROPERTY(DateTimeViewModel* dateTimeViewModel READ getDateTimeViewModel CONSTANT)
    Q_PROPERTY(LanguageViewModel* languageViewModel READ getLanguageViewModel CONSTANT)
    Q_PROPERTY(ReviewUserViewModel* reviewUserViewModel READ getReviewUserViewModel CONSTANT)
    Q_PROPERTY(EditUserViewModel* editUserViewModel READ getEditUserViewModel CONSTANT)
    Q_PROPERTY(LoginViewModel* loginViewModel READ getLoginViewModel CONSTANT)
    Q_PROPERTY(BrightnessViewModel* brightnessViewModel READ getBrightnessViewModel CONSTANT)
    Q_PROPERTY(CommunicationSettingsViewModel* communicationSettingsViewModel READ getCommunicationSettingsViewModel CONSTANT)
    Q_PROPERTY(ShutDownViewModel* shutDownViewModel READ getShutDownViewModel CONSTANT)
    Q_PROPERTY(NetworkViewModel* networkViewModel READ getNetworkViewModel CONSTANT)
    Q_PROPERTY(ConnectViewModel* connectViewModel READ getConnectViewModel CONSTANT)
    Q_PROPERTY(SecurityViewModel* securityViewModel READ getSecurityViewModel CONSTANT)
    Q_PROPERTY(EventListenerFilter* eventListenerFilter READ getEventListenerFilter CONSTANT)
    Q_PROPERTY(MessageViewModel* messageViewModel READ getMessageViewModel CONSTANT)
    Q_PROPERTY(TempMenuViewModel* tempmenuViewModel READ getTempMenuViewModel CONSTANT)

public:
    // Construction and init are separate steps, and init takes the back-end context. explicit
    // stops a QObject pointer from converting implicitly. If a parent is given, it deletes this
    // object along with itself through the QObject tree.
    explicit ScreenController(QObject* parent = nullptr);

    // Builds translation, chart, viewmodels and connections once the back end exists.
    bool init(ContextBase* context);

    // currentStateInitialized is the only property with a NOTIFY signal, so QML bindings on it
    // re-evaluate whenever currentStateInitializedChanged is emitted; all the other properties
    // never signal a change.
    bool getCurrentStateInitialized() const { return m_currentStateInitialized; }
    Uistatemachine* getStateMachine() const { return m_stateMachine; }
    // Unlike the inline getters, getMeasurementWorkflow is defined out of line. Its result backs
    // the CONSTANT measurementWorkflow property, so QML keeps whatever pointer it returned on the
    // first read.
    MeasurementWorkflowBase* getMeasurementWorkflow() const;
    ContextBase* getContext() const { return m_context; }
    // getLanguageTranslation backs no Q_PROPERTY; initUI gives the object to QML as the
    // languageTranslation context property instead.
    LanguageTranslation* getLanguageTranslation() const { return m_languageTranslation; }
    // Each viewmodel getter backs a CONSTANT property. QML caches the pointer on first read and
    // receives no change signal, so a viewmodel swapped in later would stay invisible to screens
    // already bound to the old one.
    HomeViewModel* getHomeViewModel() const { return m_homeViewModel; }
    PatientIdViewModel* getPatientIdViewModel() const { return m_patientIdViewModel; }
    CassetteInsertViewModel* getCassetteInsertViewModel() const { return m_cassetteInsertViewModel; }
    TestViewModel* getTestViewModel() const { return m_testViewModel; }
    DetailResultViewModel* getDetailResultViewModel() const { return m_detailResultViewModel; }
    ReviewResultViewModel* getReviewResultViewModel() const { return m_reviewResultViewModel; }
    NotificationViewModel* getNotificationViewModel() const { return m_notificationViewModel; }
    SystemViewModel* getSystemViewModel() const { return m_systemViewModel; }
    StatusViewModel* getStatusViewModel() const { return m_statusViewModel; }
    SettingsViewModel* getSettingsViewModel() const { return m_settingsViewModel; }
    InfoMenuViewModel* getInfoMenuViewModel() const { return m_infomenuViewModel; }
    EventLogViewModel* getEventLogViewModel() const { return m_eventlogViewModel; }
    ConnectStatusViewModel* getConnectStatusViewModel() const { return m_connectstatusViewModel; }
    UpdateTestViewModel* getUpdateTestViewModel() const { return m_updatetestViewModel; }
    UpdateSoftwareViewModel* getUpdateSoftwareViewModel() const { return m_updatesoftwareViewModel; }
    PreferencesViewModel* getPreferencesViewModel() const { return m_preferencesViewModel; }
    AdminAreaViewModel* getAdminAreaViewModel() const { return m_adminareaViewModel; }
    BarcodeInsertViewModel* getBarcodeInsertViewModel() const { return m_barcodeInsertViewModel; }
    ReadBarcodeViewModel* getReadBarcodeViewModel() const { return m_readBarcodeViewModel; }
    OrderModeViewModel* getOrderModeViewModel() const { return m_orderModeViewModel; }
    SelectTestViewModel* getSelectTestViewModel() const { return m_selectTestViewModel; }
    ManageDataViewModel* getManageDataViewModel() const { return m_manageDataViewModel; }
    InitializeViewModel* getInitializeViewModel() const { return m_initializeViewModel; }
    DateTimeViewModel* getDateTimeViewModel() const { return m_dateTimeViewModel; }
    LanguageViewModel* getLanguageViewModel() const { return m_languageViewModel; }
    ReviewUserViewModel* getReviewUserViewModel() const { return m_reviewUserViewModel; }
    EditUserViewModel* getEditUserViewModel() const { return m_editUserViewModel; }
    LoginViewModel* getLoginViewModel() const { return m_loginViewModel; }
    BrightnessViewModel* getBrightnessViewModel() const { return m_brightnessViewModel; }
    CommunicationSettingsViewModel* getCommunicationSettingsViewModel() const { return m_communicationSettingsViewModel; }
    ShutDownViewModel* getShutDownViewModel() const { return m_shutDownViewModel; }
    NetworkViewModel* getNetworkViewModel() const { return m_networkViewModel; }
    ConnectViewModel* getConnectViewModel() const { return m_connectViewModel; }
    SecurityViewModel* getSecurityViewModel() const { return m_securityViewModel; }
    EventListenerFilter* getEventListenerFilter() const { return m_eventListenerFilter; }
    MessageViewModel* getMessageViewModel() const { return m_messageViewModel; }
    TempMenuViewModel* getTempMenuViewModel() const { return m_tempmenuViewModel; }


signals:
    // The signal carries the new value, so a connected slot does not need to call the getter
    // again.
    void currentStateInitializedChanged(bool currentStateInitialized);
    void doShutdown();

public slots:
    void setCurrentStateInitialized(bool currentStateInitialized);
    // This public slot takes the notification's parts by value; QString copies share their data,
    // so passing by value costs little. Viewmodels' showNotification signals are connected here by
    // showNotificationsOf, so each of those signals has to supply arguments compatible with these
    // five.
    void receivedNotification(Global::NotificationType type, int id, QString header,
                              QString description, QString information);
    // Takes the same type and id as receivedNotification, then modulid and the int modulerrorcode
    // in the places where that slot takes header and description. Its single description comes
    // last, and it has no information field.
    void receivedSystemNotification(Global::NotificationType type, int id, QString modulid,
                                    int modulerrorcode, QString description);
    // Takes the notification as a QVariant, so QML can pass whatever value it holds, such as a
    // JavaScript object, without a dedicated C++ type.
    void receivedNotificationComplete(QVariant notification);
    // For a slot with a default argument, moc also generates a signature without that argument, so
    // QML and string-based connections can call snapShot() with no file name.
    void snapShot(QString fileName = QString());
    void shutDownRequest();

private:
    // Static, so it reads no member state and does not depend on any instance having been
    // initialised.
    static void registerQmlTypes();
    void createMeasurementScreens();
    void createSystemScreens();
    void connectBackEnd();
    void connectNotificationAnswers();

    // Chart events are named by C strings, the same const char* form the route helpers take;
    // passing string literals keeps each name valid for the whole run.
    void submit(const char* event);
    // A viewmodel signal that submits a chart event and nothing else.
    template<typename ViewModel, typename... Args>
    void route(ViewModel* viewModel, void (ViewModel::*signal)(Args...), const char* event);
    // back() and home() to "back" and "backToHome".
    template<typename ViewModel>
    void routeBackHome(ViewModel* viewModel);
    // Each one's showNotification to receivedNotification, in this order.
    template<typename... ViewModels>
    void showNotificationsOf(ViewModels*... viewModels);
    // screenState, listState and logState each take a state's name as a C string. screenState and
    // listState pair it with a viewmodel, and screenState also takes a logged flag.
    void screenState(const char* state, AbstractViewModel* viewModel, bool logged);
    void listState(const char* state, AbstractViewModel* viewModel);
    void logState(const char* state, bool active);
    // Raises a catalogue notification: logged, then shown.
    void raiseNotification(int number);
    MeasurementWorkflowBase* workflow() const;

    // Null until assigned. Because stateMachine is a CONSTANT property, this pointer has to be in
    // place before QML reads it and must stay the same afterwards.
    Uistatemachine* m_stateMachine = nullptr;
    // Null by default, and getContext returns it unchanged, so any read before it is assigned
    // yields null.
    ContextBase* m_context = nullptr;
    // Starts true, so currentStateInitialized reads true before any call to
    // setCurrentStateInitialized.
    bool m_currentStateInitialized = true;
    // "Yes" to the update question, acted on once its overlay has closed.
    bool m_updateAnswered = false;
    // The in-class initialisers leave every viewmodel pointer null, so each getter returns null
    // until its pointer is assigned.
    HomeViewModel* m_homeViewModel = nullptr;
    PatientIdViewModel* m_patientIdViewModel = nullptr;
    CassetteInsertViewModel* m_cassetteInsertViewModel = nullptr;
    TestViewModel* m_testViewModel = nullptr;
    DetailResultViewModel* m_detailResultViewModel = nullptr;
    ReviewResultViewModel* m_reviewResultViewModel = nullptr;
    NotificationViewModel* m_notificationViewModel = nullptr;
    SystemViewModel* m_systemViewModel = nullptr;
    StatusViewModel* m_statusViewModel = nullptr;
    SettingsViewModel* m_settingsViewModel = nullptr;
    InfoMenuViewModel* m_infomenuViewModel = nullptr;
    EventLogViewModel* m_eventlogViewModel = nullptr;
    ConnectStatusViewModel* m_connectstatusViewModel = nullptr;
    UpdateTestViewModel* m_updatetestViewModel = nullptr;
    UpdateSoftwareViewModel* m_updatesoftwareViewModel = nullptr;
    PreferencesViewModel* m_preferencesViewModel = nullptr;
    AdminAreaViewModel* m_adminareaViewModel = nullptr;
    BarcodeInsertViewModel* m_barcodeInsertViewModel = nullptr;
    ReadBarcodeViewModel* m_readBarcodeViewModel = nullptr;
    OrderModeViewModel* m_orderModeViewModel = nullptr;
    SelectTestViewModel* m_selectTestViewModel = nullptr;
    ManageDataViewModel* m_manageDataViewModel = nullptr;
    InitializeViewModel* m_initializeViewModel = nullptr;
    DateTimeViewModel* m_dateTimeViewModel = nullptr;
    LanguageViewModel* m_languageViewModel = nullptr;
    // initUI reads this through getLanguageTranslation after init and before the main QML loads,
    // so it has to be set by then; if it were still null, languageTranslation would be null in
    // QML.
    LanguageTranslation* m_languageTranslation = nullptr;
    ReviewUserViewModel* m_reviewUserViewModel = nullptr;
    EditUserViewModel* m_editUserViewModel = nullptr;
    LoginViewModel* m_loginViewModel = nullptr;
    BrightnessViewModel* m_brightnessViewModel = nullptr;
    CommunicationSettingsViewModel* m_communicationSettingsViewModel = nullptr;
    ShutDownViewModel* m_shutDownViewModel = nullptr;
    NetworkViewModel* m_networkViewModel = nullptr;
    ConnectViewModel* m_connectViewModel = nullptr;
    SecurityViewModel* m_securityViewModel = nullptr;
    EventListenerFilter* m_eventListenerFilter = nullptr;
    MessageViewModel* m_messageViewModel = nullptr;
    TempMenuViewModel* m_tempmenuViewModel = nullptr;
};

#endif // SCREENCONTROLLER_H
