/*
 * Hands each typed text to the matching OSC parser and returns only its error text; the parsed
 * port or address is discarded.
 */
#include "osc/osc_field_checks.h"

#include "osc/osc_address.h"

namespace ridu::qt {

OscFieldChecks::OscFieldChecks(QObject* parent) : QObject(parent) {}

OscFieldChecks::~OscFieldChecks() = default;

QString OscFieldChecks::portProblem(const QString& text) const { return ridu::osc::ParsePort(text).error; }

QString OscFieldChecks::addressProblem(const QString& text) const {
  return ridu::osc::ParseDestinationAddress(text).error;
}

}  // namespace ridu::qt
