#pragma once

// Drives the "OSC Manager" window (OscManager.qml with its NetworkEditWindow): whether OSC commands are
// listened for and on which port, the show's OSC network destinations and the QLab patch export. It changes
// nothing itself: OK hands the whole new state to the owner through oscSettingsUpdated, then hides the window;
// Cancel, Escape and the close button hide it without a word. The owner makes a new controller each time the
// manager is opened, so nothing cancelled survives.
//
// GUI thread only. The destinations list and the field checks are children of the window (QML borrows them),
// so they go with it when the base deletes the window later.

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <memory>

#include "osc/network_list_model.h"
#include "osc/osc_settings.h"
#include "qml_controller.h"
#include "ridu_core/cl_records.h"

class Interface;
class QQmlApplicationEngine;

namespace ridu::qt {

class OscFieldChecks;

class OscManagerController : public QmlController {
  Q_OBJECT

 public:
  // Creates the window (hidden) over parent with the settings' port and flag and the player's destinations
  // (none without a player). parent is the main window's root object: a Window, whose window becomes the
  // manager's transient parent.
  OscManagerController(QQmlApplicationEngine* engine, ridu::osc::OscSettings settings,
                       std::shared_ptr<Interface> player, QObject* parent);
  ~OscManagerController() override;

  // The destinations as the window shows them; null once the window is gone.
  ridu::NetworkListModel* GetNetworkModel() const { return networks_.data(); }

 signals:
  // The whole new state. Emitted only with a valid listen port; newNetworks lives only during the call, so
  // receivers connect directly (Qt::DirectConnection) and copy what they keep.
  void oscSettingsUpdated(ridu::osc::OscSettings settings, CL::NetworkPathVectorT& newNetworks);

 public slots:
  // Reads the flag and the port from the window and the rows of the list (transport 0 unless a row's mode is
  // exactly "tcp"), emits oscSettingsUpdated and hides the window. A port that is not 1 to 65535 is refused:
  // its message goes to the window's "errorText", nothing is emitted and the window stays open.
  void onOkayClicked_();
  // Writes the QLab patch into folder, the text of a file URL as the folder dialog gives it. The document is
  // built in memory and then replaces any earlier file in one step; a failure leaves that file whole, goes to
  // standard error ("Error exporting qlab: ...") and is emitted as error(..., "QLab Export Failed").
  void exportQLab_(QString folder);
  // A new row with networkId = the list's NextNetworkId(). A refused address or port changes nothing and puts
  // the message in the window's "errorText".
  void onCreateNetwork_(QString ip, int port, QString mode, QString name);
  // Replaces the five fields of the row at index; an index outside the list, or a refused address or port,
  // changes nothing.
  void onEditNetwork_(int index, QString ip, int port, QString mode, QString name, QString networkId);

 private:
  // The message for the first refused field, empty when both are accepted.
  static QString DestinationProblem_(const QString& ip, int port);
  void SetErrorText_(const QString& text);

  std::shared_ptr<Interface> player_;
  QPointer<ridu::NetworkListModel> networks_;
  QPointer<OscFieldChecks> fieldChecks_;
};

}  // namespace ridu::qt
