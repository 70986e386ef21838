/*
 * Tests the event value class cmn::RiduEvent and the kind classes in CL that build on it. The base
 * carries the code, span, id and payload, so a kind object can be sliced to the base and turned
 * back into its class by CL::CopyRiduEvent or by the constructor of that kind. One table of kinds
 * drives the checks they share. The other tests cover the end tick, equality field by field, and
 * the small property and path records.
 */
#include "ridu_core/ridu_event.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <typeinfo>

namespace {

// One kind with the facts the shared test expects of it. The type can be held by reference because
// type_info objects live until the program ends.
struct KindRow {
  const char* name;
  std::function<std::unique_ptr<cmn::RiduEvent>()> make;  // built with start 100, end 300 where it has an end
  uint8_t code;
  bool paired;
  const std::type_info& type;
};

// Each row has a factory, so a test gets a new object of the real class. The sfx rows capture
// their properties by value, since the local variable is gone when the factories run.
std::vector<KindRow> Kinds() {
  CL::SfxProperties sfx;
  sfx.effectId = "door";
  return {
      {"Vamp", [] { return std::make_unique<CL::Vamp>(100, 300, "a", 4); }, 64, true, typeid(CL::Vamp)},
      {"Repeat", [] { return std::make_unique<CL::Repeat>(100, 300, "a", 2); }, 65, true, typeid(CL::Repeat)},
      {"Cut", [] { return std::make_unique<CL::Cut>(100, 300, "a", 0); }, 66, true, typeid(CL::Cut)},
      {"Transpose", [] { return std::make_unique<CL::Transpose>(100, 300, "a", -2); }, 67, true,
       typeid(CL::Transpose)},
      {"TempoScale", [] { return std::make_unique<CL::TempoScale>(100, 300, "a", 0.75); }, 68, true,
       typeid(CL::TempoScale)},
      {"Marker", [] { return std::make_unique<CL::Marker>(100, "Verse", "a"); }, 69, false, typeid(CL::Marker)},
      {"Click", [] { return std::make_unique<CL::Click>(100, 300, "a", 8); }, 76, true, typeid(CL::Click)},
      {"Fermata", [] { return std::make_unique<CL::Fermata>(100, 300, "a", 0); }, 77, true, typeid(CL::Fermata)},
      {"Caesura", [] { return std::make_unique<CL::Caesura>(100, "a", 5u); }, 78, false, typeid(CL::Caesura)},
      {"Sfx", [sfx] { return std::make_unique<CL::Sfx>(100, "a", sfx); }, 81, false, typeid(CL::Sfx)},
      {"SfxAmbient", [sfx] { return std::make_unique<CL::SfxAmbient>(100, 300, "a", sfx); }, 82, true,
       typeid(CL::SfxAmbient)},
      {"Osc", [] { return std::make_unique<CL::Osc>(100, "a", CL::OscProperties("/go", "N0")); }, 83, false,
       typeid(CL::Osc)},
  };
}

TEST(RiduEventTest, EachKindHasItsCodeSpanAndCopyClass) {
  for (const auto& row : Kinds()) {
    SCOPED_TRACE(row.name);
    auto event = row.make();
    EXPECT_EQ(event->code(), row.code);
    EXPECT_EQ(event->IsPairedEvent(), row.paired);
    EXPECT_EQ(event->abs_time(), 100u);
    EXPECT_EQ(event->end(), row.paired ? 300u : 0u);
    // For paired kinds this is 300 - 100 = 200. For point kinds the end of 0 lies before the start
    // of 100, and the length must still be 0.
    EXPECT_EQ(event->GetLengthTicks(), row.paired ? 200u : 0u);

    // A copy taken through the base rebuilds the kind class with every field.
    const cmn::RiduEvent sliced = *event;
    auto copy = CL::CopyRiduEvent(sliced);
    // Dereferencing makes typeid report the class of the object itself. The sliced event no longer
    // has that class, so it must have been worked out from the stored fields.
    EXPECT_EQ(typeid(*copy), row.type);
    EXPECT_EQ(*copy, *event);
    EXPECT_NE(copy.get(), event.get());
  }
}

TEST(RiduEventTest, KindClassesAreBuiltFromABaseEventOfTheirOwnCodeOnly) {
  cmn::RiduEvent base(69, 480, 0, "M1.1");
  base.set_value("Bridge");
  const CL::Marker marker(base);
  EXPECT_EQ(marker.value(), "Bridge");
  EXPECT_EQ(marker.EventId(), "M1.1");
  // The event has code 69, which belongs to Marker, while Vamp expects 64. The braces matter: with
  // parentheses the statement would declare a variable called base.
  EXPECT_THROW(CL::Vamp{base}, std::invalid_argument);
  EXPECT_THROW(CL::Osc{cmn::RiduEvent()}, std::invalid_argument);
}

TEST(RiduEventTest, PointKindsIgnoreEndWrites) {
  CL::Osc osc(960, "OSC1", CL::OscProperties("/ridu/volume -6", "N0"));
  osc.set_end(1200);
  EXPECT_EQ(osc.end(), 0u);
  // The constructor applies the same rule as the setter: code 83 is a point kind, so the end of
  // 1200 is dropped.
  const cmn::RiduEvent built(83, 960, 1200, "x");
  EXPECT_EQ(built.end(), 0u);

  // The counterpart: a paired kind does take a new end.
  CL::Vamp vamp(100, 200, "V", 1);
  vamp.set_end(400);
  EXPECT_EQ(vamp.end(), 400u);
}

TEST(RiduEventTest, SpanWithEndBeforeStartHasNoLength) {
  CL::Cut cut(500, 400, "C", 0);
  // In 32-bit unsigned arithmetic 400 - 500 would wrap to 4294967196, so a reversed span has to be
  // caught and reported as 0.
  EXPECT_EQ(cut.GetLengthTicks(), 0u);
}

TEST(RiduEventTest, SlicedValueKeepsKindAndPayload) {
  // The by-value parameter slices whatever kind object is passed in.
  auto takesBase = [](cmn::RiduEvent event) { return event; };
  const cmn::RiduEvent passed = takesBase(CL::Osc(10, "OSC", CL::OscProperties("/cue 1", "N2")));
  // Stops the test here on a wrong code, since the CL::Osc constructor below would throw for it.
  ASSERT_EQ(passed.code(), 83);
  EXPECT_EQ(passed.osc_properties().Message(), "/cue 1");
  EXPECT_EQ(passed.osc_properties().NetworkId(), "N2");
  const CL::Osc again(passed);
  EXPECT_EQ(again, passed);
}

TEST(RiduEventTest, EqualityCoversEveryField) {
  CL::SfxProperties sfx;
  sfx.effectId = "e";
  // Code 82 is a paired kind, so the "end" row has an effect; a point kind would ignore set_end
  // and the events would stay equal.
  cmn::RiduEvent base(82, 10, 20, "id");
  base.set_sfx_properties(sfx);
  // Each row changes one field to a value the base event does not have. A field added to the event
  // or its properties needs a row too, or an equality operator that forgets it goes unnoticed. The
  // osc rows show that payload fields count whatever the code of the event is.
  const std::vector<std::pair<const char*, std::function<void(cmn::RiduEvent&)>>> changes = {
      {"start", [](cmn::RiduEvent& e) { e.set_start(11); }},
      {"end", [](cmn::RiduEvent& e) { e.set_end(21); }},
      {"id", [](cmn::RiduEvent& e) { e.SetEventId("other"); }},
      {"text", [](cmn::RiduEvent& e) { e.set_value("t"); }},
      {"int", [](cmn::RiduEvent& e) { e.set_int_value(1); }},
      {"float", [](cmn::RiduEvent& e) { e.set_float_value(0.5); }},
      {"sfx name", [](cmn::RiduEvent& e) { e.sfx_properties().name = "n"; }},
      {"sfx effect", [](cmn::RiduEvent& e) { e.sfx_properties().effectId = "f"; }},
      {"sfx output", [](cmn::RiduEvent& e) { e.sfx_properties().outputPath = "p"; }},
      {"sfx index", [](cmn::RiduEvent& e) { e.sfx_properties().effectIdIndex = 3; }},
      {"sfx repeats", [](cmn::RiduEvent& e) { e.sfx_properties().repeats = -1; }},
      {"sfx volume", [](cmn::RiduEvent& e) { e.sfx_properties().volume = 0.5f; }},
      {"sfx pan", [](cmn::RiduEvent& e) { e.sfx_properties().pan = 0.0f; }},
      {"sfx reverb", [](cmn::RiduEvent& e) { e.sfx_properties().reverb = 0.3f; }},
      {"sfx fade in", [](cmn::RiduEvent& e) { e.sfx_properties().fadeIn = 1; }},
      {"sfx fade out", [](cmn::RiduEvent& e) { e.sfx_properties().fadeOut = 1; }},
      {"osc message", [](cmn::RiduEvent& e) { e.set_osc_properties(CL::OscProperties("/x", "")); }},
      {"osc network", [](cmn::RiduEvent& e) { e.set_osc_properties(CL::OscProperties("", "N")); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    cmn::RiduEvent changed = base;
    // Equal before the change, so the difference found afterwards can come from that change alone.
    ASSERT_EQ(changed, base);
    change(changed);
    EXPECT_NE(changed, base);
  }
  // No row above changes the code, so it is compared through two events that are alike in
  // everything else.
  EXPECT_NE(cmn::RiduEvent(64, 10, 20, "id"), cmn::RiduEvent(65, 10, 20, "id"));
}

TEST(RiduEventTest, SfxPropertiesDefaults) {
  // The equality rows depend on these defaults: they set pan from 0.5 to 0.0 and volume from 1.0
  // to 0.5, and would prove nothing if a default equalled the new value.
  const CL::SfxProperties p;
  EXPECT_EQ(p.volume, 1.0f);
  EXPECT_EQ(p.pan, 0.5f);
  EXPECT_EQ(p.reverb, 0.0f);
  EXPECT_EQ(p.repeats, 0);
  EXPECT_EQ(p.effectIdIndex, 0);
  EXPECT_EQ(p.fadeIn, 0);
  EXPECT_EQ(p.fadeOut, 0);
  EXPECT_TRUE(p.name.empty() && p.effectId.empty() && p.outputPath.empty());
}

TEST(RiduEventTest, RecordsCarryTheirFields) {
  CL::NetworkPath network;
  network.SetName("Desk");
  network.SetNetworkId("NETWORK1");
  network.SetIpAddress("192.0.2.7");
  network.SetPort(53000);
  network.SetTransport(CL::NetworkPath::kTransportTcp);
  // Setters and constructor must fill the same fields. The final 1 is the transport, so this also
  // fixes the number behind kTransportTcp.
  EXPECT_EQ(network, CL::NetworkPath("Desk", "NETWORK1", "192.0.2.7", 53000, 1));
  EXPECT_TRUE(network.IsTcp());

  const CL::OutputPath path("id", "Lobby", "hw:2", "Card");
  EXPECT_EQ(path.name, "Lobby");
  EXPECT_EQ(path.deviceName, "Card");
}

}  // namespace
