#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace ridu::osc {

// The datagram for one line of cue text as the user types it: "/address arg1 arg2 ...". The text is trimmed;
// the address is its first word, which must start with '/'. Arguments are separated by spaces; a quoted part
// ("hello world") is one string argument; an unquoted one is an int32 when it reads as a decimal int, else a
// float32 when it reads as a float, else a string. The tag string is always written ("," alone without
// arguments). Empty when there is nothing to send: a blank text, or a first word that is not an OSC address.
// Any thread.
QByteArray BuildOscMessage(const QString& text);

// Why BuildOscMessage gives nothing for this text; empty when it gives a datagram.
QString OscMessageProblem(const QString& text);

}  // namespace ridu::osc
