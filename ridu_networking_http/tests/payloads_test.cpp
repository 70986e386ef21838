/*
 * Checks how the service's JSON answers become payload structs, and which answers are refused with
 * PayloadError. ParsePayload picks the reading by the type of its output argument, so each test
 * declares the struct it wants and passes the text. The cases separate what is tolerated, such as
 * absent members or numbers of the wrong kind, from what is refused, such as wrong structure,
 * missing names, sizes out of range or too deep nesting. The last test goes through RequestResult,
 * where a refusal shows as a null payload instead of an exception.
 */
#include "ridu_networking_http/network_api_interface.h"
#include "ridu_networking_http/payloads.h"

#include <gtest/gtest.h>

namespace ridu::networking {
namespace {

// A complete file entry that other tests alter by searching for a value and replacing it. The
// searched texts, such as 1021, must stay findable, and their first match must be the intended
// field.
const char* const kFile =
    R"({"cloud_id":"c-0001","file_type":"SONG","original_file_created":1700000000,"file_uploaded":1700000100,)"
    R"("size":1021,"checksum":"ab","checksum_type":"SHA256","key":"00ff","etype":"RIDU1",)"
    R"("link":"http://h/f","recommended_filename":"01.song","recommended_location":null,)"
    R"("major_version":3,"minor_version":12})";

TEST(PayloadTest, FileListReadsEveryFieldInOrder) {
  const std::string text = std::string(R"({"customer_name":"C","show_name":"S","license_id":"L","files":[)") + kFile +
                           R"(,{"cloud_id":"c-0002","file_type":"LOG","size":5,"checksum":"","checksum_type":"",)"
                           R"("key":"","etype":"NONE","link":"l"}]})";
  FileInfoList list;
  ParsePayload(text, list);
  ASSERT_EQ(list.files.size(), 2u);
  // FileInfo is filled by position and the values differ, so two swapped fields would show. The
  // null recommended_location reads as an empty string.
  EXPECT_EQ(list.files[0], (FileInfo{"c-0001", "SONG", 1700000000, 1700000100, 1021, "ab", "SHA256", "00ff", "RIDU1",
                                     "http://h/f", "01.song", "", 3, 12}));
  EXPECT_EQ(list.files[1].cloud_id, "c-0002");
  EXPECT_EQ(list.files[1].recommended_filename, "");  // absent
  EXPECT_EQ(list.files[1].original_file_created, 0);  // absent number
  EXPECT_EQ(list.customer_name, "C");
  EXPECT_EQ(list.show_name, "S");
  EXPECT_EQ(list.license_id, "L");
}

TEST(PayloadTest, NumbersThatAreNotIntegersReadAsZero) {
  std::string text = kFile;
  // Three ways of not being an integer: a quoted number, a fraction and a number of 20 digits,
  // which 64 bits can't hold. Each gives 0, with no rounding or clamping, and the rest of the
  // entry is still read.
  text.replace(text.find("1021"), 4, "\"1021\"");
  text.replace(text.find("1700000100"), 10, "1.5");
  // The search includes the comma to find the major version, but only the digit is replaced.
  text.replace(text.find("3,"), 1, "99999999999999999999");
  FileInfoList list;
  ParsePayload(R"({"customer_name":"C","show_name":"S","license_id":"L","files":[)" + text + "]}", list);
  EXPECT_EQ(list.files.at(0).size, 0);
  EXPECT_EQ(list.files.at(0).file_uploaded, 0);
  EXPECT_EQ(list.files.at(0).major_version, 0);
}

TEST(PayloadTest, ChangelogPayloadsKeepTheLowByteAndTheOrder) {
  ChangelogInfoList list;
  ParsePayload(R"({"result":{"available_logs":[{"major":300,"minor":2,"update_time":7},{"major":1,"minor":0}]}})",
               list);
  ASSERT_EQ(list.logs.size(), 2u);
  // Major 300 keeps its low byte: 300 - 256 = 44. It stays ahead of version 1, so the list follows
  // the answer and is not sorted. The second log has no update_time and gets 0.
  EXPECT_EQ(list.logs[0], (ChangelogInfo{44, 2, 7}));
  EXPECT_EQ(list.logs[1], (ChangelogInfo{1, 0, 0}));

  ChangelogInfoList empty;
  // A result without available_logs means no logs. If the member is there but is not an array, the
  // answer is refused, as tested below.
  ParsePayload(R"({"result":{}})", empty);
  EXPECT_TRUE(empty.logs.empty());

  ChangelogInfo latest;
  // A single version is read from the top level, without the result wrapper that the list and the
  // full info have. Minor 258 becomes 2.
  ParsePayload(R"({"major":1,"minor":258,"update_time":1700000000})", latest);
  EXPECT_EQ(latest, (ChangelogInfo{1, 2, 1700000000}));

  ChangelogFullInfo full;
  ParsePayload(R"({"result":{"major":1,"minor":2,"update_time":3,"download_link":"d","key":"k","etype":"RIDU1",)"
               R"("recommendedFilename":"x.logdata"}})",
               full);
  EXPECT_EQ(full, (ChangelogFullInfo{1, 2, 3, "d", "k", "RIDU1", "x.logdata"}));

  ShowInfo show;
  ParsePayload(R"({"show_info":{"customer_name":"C","show_name":"S","license_id":"L","license_type":"2"}})", show);
  EXPECT_EQ(show, (ShowInfo{"C", "S", "L", "2"}));

  UploadResult upload;
  // UploadResult is the exception: empty text is refused for a file list.
  ParsePayload("", upload);  // an empty 200 is a success
}

TEST(PayloadTest, EmptyFileListKeepsTheNames) {
  FileInfoList list;
  ParsePayload(R"({"customer_name":"C","show_name":"S","license_id":"L","files":[]})", list);
  EXPECT_TRUE(list.files.empty());
  EXPECT_EQ(list.show_name, "S");
}

// The type can't be deduced from the text, so callers name it. Each call parses into a new object,
// so nothing from an earlier answer can affect the outcome.
template <typename T>
void ExpectRefused(const std::string& text) {
  T out;
  EXPECT_THROW(ParsePayload(text, out), PayloadError) << text;
}

TEST(PayloadTest, MalformedAnswersAreRefused) {
  // With valid names in front, the fault in files is the only reason left for refusal. Without
  // them even an empty files array is refused.
  const std::string names = R"("customer_name":"C","show_name":"S","license_id":"L")";
  // Text members are stricter than numbers: a cloud_id of 7 or a filename of 5 refuses the whole
  // list, whereas a number of the wrong kind reads as 0. Text after the closing brace is refused
  // too.
  for (const std::string& text : {std::string("not json"), std::string(""), std::string("[]"), std::string("5"),
                                  std::string(R"({"files":5})"), std::string(R"({"files":[{"cloud_id":7}]})"),
                                  "{" + names + R"(,"files":[{"cloud_id":7}]})", "{" + names + R"(,"files":[5]})",
                                  "{" + names + R"(,"files":{}})", std::string(R"({"files":[]})"),
                                  "{" + names + R"(,"files":[]} trailing)", std::string(R"({"customer_name":)"),
                                  "{" + names + R"(,"files":[)" +
                                      std::string(kFile).replace(std::string(kFile).find("\"01.song\""), 9, "5") +
                                      "]}"}) {
    ExpectRefused<FileInfoList>(text);
  }
  for (const std::string& text :
       {std::string(R"({"result":5})"), std::string(R"({"result":{"available_logs":5}})"),
        std::string(R"({"result":{"available_logs":[5]}})"), std::string("[]")}) {
    ExpectRefused<ChangelogInfoList>(text);
  }
  // The full info can't do without its texts: an empty object, a result with just a version, and a
  // numeric download_link all fail.
  for (const std::string& text : {std::string("{}"), std::string(R"({"result":{"major":1}})"),
                                  std::string(R"({"result":{"download_link":1,"key":"k","etype":"e"}})")}) {
    ExpectRefused<ChangelogFullInfo>(text);
  }
  ExpectRefused<ChangelogInfo>("not json");
  for (const std::string& text : {std::string("{}"), std::string(R"({"show_info":[]})"),
                                  std::string(R"({"show_info":{"customer_name":"C"}})")}) {
    ExpectRefused<ShowInfo>(text);
  }
}

TEST(PayloadTest, DeeplyNestedAnswersAreRefusedWithoutExhaustingTheStack) {
  // Far deeper than any thread's stack holds with a recursive parser.
  const std::string open(2'000'000, '[');
  // A parser that recursed once per bracket would crash the test program here, so reaching the
  // next line is part of the check.
  ExpectRefused<FileInfoList>(open);
  ExpectRefused<ChangelogInfoList>(open);
  ExpectRefused<ChangelogFullInfo>(open);
  ExpectRefused<ChangelogInfo>(open);
  ExpectRefused<ShowInfo>(open);
  // These brackets are balanced, so the text is well-formed JSON and can't be refused for a
  // missing end.
  const size_t depth = 200'000;
  ExpectRefused<FileInfoList>(R"({"customer_name":"C","show_name":"S","license_id":"L","files":)" +
                              std::string(depth, '[') + std::string(depth, ']') + "}");
  ExpectRefused<ShowInfo>(R"({"show_info":)" + std::string(depth, '[') + std::string(depth, ']') + "}");
}

TEST(PayloadTest, NestingIsReadUpToTheLimitAndCountedOutsideStrings) {
  const std::string names = R"("customer_name":"C","license_id":"L","license_type":"1")";
  // The answer's object is one level; a member nested `levels` deep below it.
  const auto nested = [&](int levels) {
    return R"({"show_info":{"show_name":"S",)" + names + R"(},"extra":)" + std::string(levels, '[') +
           std::string(levels, ']') + "}";
  };
  ShowInfo info;
  // The outer object takes one level, so kMaxAnswerNesting - 1 arrays reach the limit exactly and
  // are read; one more array is refused.
  EXPECT_NO_THROW(ParsePayload(nested(kMaxAnswerNesting - 1), info));
  EXPECT_EQ(info.show_name, "S");
  // The exception is caught by hand because its message must name the limit, which EXPECT_THROW
  // can't check.
  try {
    ParsePayload(nested(kMaxAnswerNesting), info);
    ADD_FAILURE() << "an answer nested deeper than the limit was read";
  } catch (const PayloadError& e) {
    EXPECT_NE(std::string(e.what()).find("deeper than " + std::to_string(kMaxAnswerNesting) + " levels"),
              std::string::npos)
        << e.what();
  }
  // Brackets in texts, an escaped quote before them included, are no nesting.
  const std::string bracketed = R"(a\"b)" + std::string(200, '[') + std::string(200, '{');
  ASSERT_NO_THROW(ParsePayload(R"({"show_info":{"show_name":")" + bracketed + R"(",)" + names + "}}", info));
  EXPECT_EQ(info.show_name, "a\"b" + std::string(200, '[') + std::string(200, '{'));
}

TEST(PayloadTest, ListedSizesOutsideTheRangeAreRefused) {
  const std::string head = R"({"customer_name":"C","show_name":"S","license_id":"L","files":[)";
  // The range is 0 to 2^62, both included. All six values fit a signed 64-bit integer, so the
  // refusals come from the range and not from overflow. An integer out of range refuses the list,
  // unlike a size that is no integer, which reads as 0.
  for (const auto& [size, accepted] : std::vector<std::pair<std::string, bool>>{
           {"0", true},
           {"4611686018427387904", true},  // 2^62
           {"-1", false},
           {"-9223372036854775808", false},
           {"4611686018427387905", false},
           {"9223372036854775807", false}}) {
    std::string file = kFile;
    file.replace(file.find("1021"), 4, size);
    FileInfoList list;
    if (accepted) {
      ParsePayload(head + file + "]}", list);
      // Comparing as text shows that 2^62 kept all its digits, which a pass through a double could
      // not assure for its neighbours.
      EXPECT_EQ(std::to_string(list.files.at(0).size), size);
    } else {
      ExpectRefused<FileInfoList>(head + file + "]}");
    }
  }
}

TEST(PayloadTest, RefusedAnswerLeavesTheResultWithoutPayload) {
  NetworkApiInterface::RequestResult<FileInfoList> result;
  result.code = 200;
  // SetMessage does not let the PayloadError out, and the code stays 200. Callers must therefore
  // check payload for null before using it, even after a successful status.
  result.SetMessage(R"({"files":[{"cloud_id":7}]})", true);
  EXPECT_EQ(result.code, 200);
  EXPECT_EQ(result.payload, nullptr);
  // The same object gets a payload once a valid answer is set. An absent files member counts as an
  // empty list, while the names are required.
  result.SetMessage(R"({"customer_name":"C","show_name":"S","license_id":"L"})", true);
  ASSERT_NE(result.payload, nullptr);
  EXPECT_TRUE(result.payload->files.empty());
}

}  // namespace
}  // namespace ridu::networking
