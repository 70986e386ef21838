/*
 * Turns a line of cue text into an OSC datagram. OscMessageProblem screens the text first; the
 * first word then becomes the address and Tokenize splits the rest into typed arguments. The
 * output is the padded address, the padded tag string, then the argument data in tag order, which
 * a receiver needs to pair each tag with its value.
 */
#include "osc/osc_message_builder.h"

#include <cstring>
#include <vector>

#include "osc/osc_codec.h"

namespace ridu::osc {

namespace {

struct Argument {
  OscType type = OscType::String;
  int32_t i = 0;
  float f = 0.0F;
  QByteArray s;
};

// Tries int, then float, then text, so the order decides the type: "7" is an int32, "7.5" a
// float32, and "3000000000", too large for an int, falls through to float32.
Argument Typed(const QString& token) {
  Argument argument;
  bool ok = false;
  argument.i = token.toInt(&ok, 10);
  if (ok) {
    argument.type = OscType::Int32;
    return argument;
  }
  argument.f = token.toFloat(&ok);
  if (ok) {
    argument.type = OscType::Float32;
    return argument;
  }
  argument.s = token.toUtf8();
  return argument;
}

// Keeps the default String type, so a quoted "5" is sent as text and not as a number.
Argument Quoted(const QString& token) {
  Argument argument;
  argument.s = token.toUtf8();
  return argument;
}

void AppendString(QByteArray& out, const QByteArray& text) {
  out.append(text);
  // Rounds up to a multiple of 4 with at least one NUL: 3 bytes become 4, while 4 become 8.
  const qsizetype padded = (text.size() / 4 + 1) * 4;
  out.append(padded - text.size(), '\0');
}

// Shifting the value gives network byte order whatever the byte order of the machine.
void AppendBigEndian(QByteArray& out, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                         static_cast<char>(value)};
  out.append(bytes, 4);
}

std::vector<Argument> Tokenize(const QString& rest) {
  std::vector<Argument> arguments;
  QString token;
  bool begun = false;
  bool quoted = false;
  for (const QChar c : rest) {
    if (c == u'"') {
      if (!quoted) {
        quoted = true;
        begun = true;
      } else {
        // A closing quote ends the argument at once, even an empty one, so "" yields an empty
        // string argument.
        arguments.push_back(Quoted(token));
        token.clear();
        quoted = false;
        begun = false;
      }
    } else if (c == u' ' && !quoted) {
      // Runs of spaces yield no empty arguments, because begun is false after the first.
      if (begun) {
        arguments.push_back(Typed(token));
        token.clear();
        begun = false;
      }
    } else {
      token.append(c);
      begun = true;
    }
  }
  // The last word has no space after it and is added here; an unclosed quote takes the rest of the
  // line as one string.
  if (!token.isEmpty()) arguments.push_back(quoted ? Quoted(token) : Typed(token));
  return arguments;
}

}  // namespace

QString OscMessageProblem(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return "The OSC cue has no text.";
  // OSC strings end at the first NUL, so one inside the text would cut the string short for the
  // receiver.
  if (trimmed.contains(QChar(u'\0'))) return "The OSC cue text contains a NUL character.";
  if (!trimmed.startsWith(u'/')) {
    return "\"" + trimmed.section(u' ', 0, 0) + "\" is not an OSC address: an address starts with '/'.";
  }
  return {};
}

QByteArray BuildOscMessage(const QString& text) {
  if (!OscMessageProblem(text).isEmpty()) return {};
  const QString trimmed = text.trimmed();
  const qsizetype space = trimmed.indexOf(u' ');
  const QString address = space < 0 ? trimmed : trimmed.left(space);
  const std::vector<Argument> arguments = space < 0 ? std::vector<Argument>() : Tokenize(trimmed.mid(space + 1));

  QByteArray out;
  AppendString(out, address.toUtf8());
  QByteArray tags(",");
  for (const Argument& argument : arguments) tags.append(TagFromType(argument.type));
  AppendString(out, tags);
  for (const Argument& argument : arguments) {
    switch (argument.type) {
      case OscType::Int32:
        AppendBigEndian(out, static_cast<uint32_t>(argument.i));
        break;
      case OscType::Float32: {
        uint32_t bits = 0;
        std::memcpy(&bits, &argument.f, sizeof bits);
        AppendBigEndian(out, bits);
        break;
      }
      default:
        AppendString(out, argument.s);
    }
  }
  return out;
}

}  // namespace ridu::osc
