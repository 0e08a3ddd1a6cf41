// Designer files in their three forms: text -> binary (with the resource header) -> tree round
// trips, every value type, and malformed files that must fail with file and offset.
#include "forms/stream/form_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace pkw::forms {
namespace {

constexpr char kPage[] = R"(object Welcome: TForm1
  Left = 10
  Caption = 'Welcome to '#39'$TITLE$'#39
  ClientWidth = 462
  object Label1: TLabel
    Caption = 'Line one'#13#10'line two'
    Tag = 0
  end
  object Button1: TButton
    Caption = '&Next >'
    Tag = 1
    OnClick = Button1Click
  end
end
)";

TEST(DesignerFile, TextBinaryAndHeaderedFormsReadToTheSameTree) {
  const FormObject fromText = ReadTextForm(kPage, "welcome.dfm");
  // The same tree is written twice, once as the bare stream and once with the resource header in
  // front, so the header can be checked against the stream's real size.
  const std::string stream = WriteBinaryForm(fromText);
  const std::string resource = WriteDesignerFile(fromText);

  // The header: 0xFF, type 10, the upper-case name with NUL, flags 0x1030, the stream's size.
  const std::string name = "TFORM1";
  // The header is one 0xFF byte, a two-byte type, the name and its NUL, two flag bytes and a
  // four-byte size, followed by the stream.
  ASSERT_EQ(resource.size(), 1 + 2 + name.size() + 1 + 2 + 4 + stream.size());
  // The type is stored low byte first, right after the 0xFF.
  EXPECT_EQ(resource.substr(0, 3), std::string("\xFF\x0A\x00", 3));
  EXPECT_EQ(resource.substr(3, name.size() + 1), name + '\0');
  // The flags follow the name's NUL, at 3 plus the name's length plus 1, stored low byte first.
  EXPECT_EQ(resource.substr(4 + name.size(), 2), std::string("\x30\x10", 2));
  // For TFORM1 the size field starts at 1 + 2 + 6 + 1 + 2 = 12.
  const size_t sizeAt = 6 + name.size();
  // The size is read little-endian from its four bytes.
  const uint32_t size = static_cast<uint8_t>(resource[sizeAt]) | static_cast<uint8_t>(resource[sizeAt + 1]) << 8 |
                        static_cast<uint8_t>(resource[sizeAt + 2]) << 16 |
                        static_cast<uint8_t>(resource[sizeAt + 3]) << 24;
  EXPECT_EQ(size, stream.size());
  EXPECT_EQ(resource.substr(sizeAt + 4), stream);
  EXPECT_EQ(stream.substr(0, 4), "TPF0");

  // The headered file, the bare stream and the text must all read to a tree that writes back to
  // exactly the same stream bytes.
  for (const auto& [what, bytes] : {std::pair<const char*, std::string>{"headered", resource},
                                    {"bare stream", stream},
                                    {"text", std::string(kPage)}}) {
    const FormObject read = ReadDesignerFile(bytes, "welcome.dfm");
    EXPECT_EQ(WriteBinaryForm(read), stream) << what;
    EXPECT_EQ(read.className, "TForm1") << what;
    ASSERT_EQ(read.children.size(), 2u) << what;
    // properties[1] is Caption, after Left, and the #39 codes in the text become single quotes.
    EXPECT_EQ(read.properties[1].value.text, "Welcome to '$TITLE$'") << what;
    // #13#10 between the quoted parts puts CR LF inside one string.
    EXPECT_EQ(read.children[0].properties[0].value.text, "Line one\r\nline two") << what;
    // Child 1 is Button1, and its third property, OnClick, is kept as an identifier rather than a
    // string.
    EXPECT_EQ(read.children[1].properties[2].value.type, ValueType::Ident) << what;
    EXPECT_EQ(read.children[1].properties[2].value.text, "Button1Click") << what;
  }
}

TEST(DesignerFile, EveryValueTypeSurvivesTheRoundTrip) {
  struct Row {
    const char* what;
    const char* text;  // the value in the text form
    ValueType type;
    int64_t integer;
    std::string str;
  };
  const std::string longText(300, 'x');
  // Integers take the smallest type that holds them. 127 and -128 fit Int8, -129 needs Int16,
  // 70000 needs Int32 and 5000000000 needs Int64. $FF is 255, past Int8's 127, so it becomes
  // Int16. The 300-character string is an LString. #8364 makes the string wide, and its text reads
  // back with '?' in that place.
  const Row rows[] = {
      {"int8 top", "127", ValueType::Int8, 127, ""},
      {"int8 bottom", "-128", ValueType::Int8, -128, ""},
      {"int16", "-129", ValueType::Int16, -129, ""},
      {"int32", "70000", ValueType::Int32, 70000, ""},
      {"int64", "5000000000", ValueType::Int64, 5000000000LL, ""},
      {"hex", "$FF", ValueType::Int16, 255, ""},
      {"quote doubled", "'it''s'", ValueType::String, 0, "it's"},
      {"codes joined by plus", "'a' +\n    #9'b'", ValueType::String, 0, "a\tb"},
      {"long string", nullptr, ValueType::LString, 0, longText},
      {"wide code", "'price '#8364", ValueType::WString, 0, "price ?"},
      {"identifier", "csDropDownList", ValueType::Ident, 0, "csDropDownList"},
      {"true", "True", ValueType::True, 0, ""},
      {"nil", "nil", ValueType::Nil, 0, ""},
      {"binary", "{\n 0A0b FF}", ValueType::Binary, 0, std::string("\x0A\x0B\xFF", 3)},
  };
  for (const Row& row : rows) {
    // Rows without text get the long string, quoted.
    const std::string value = row.text ? std::string(row.text) : "'" + longText + "'";
    const std::string text = "object F: TForm\n  P = " + value + "\nend\n";
    const FormObject o = ReadTextForm(text, "v.dfm");
    // Each value is read as text, written as a headered file and read again, so it passes through
    // both the text reader and the binary reader.
    const FormObject back = ReadDesignerFile(WriteDesignerFile(o), "v.dfm");
    ASSERT_EQ(back.properties.size(), 1u) << row.what;
    const FormValue& v = back.properties[0].value;
    EXPECT_EQ(v.type, row.type) << row.what;
    // Integer types are compared by number and the rest by text. True and Nil carry neither value
    // and compare with an empty text.
    if (v.IsInteger()) {
      EXPECT_EQ(v.integer, row.integer) << row.what;
    } else {
      EXPECT_EQ(v.text, row.str) << row.what;
    }
  }

  // The composite values.
  const FormObject o =
      ReadTextForm("object F: TForm\n Font.Style = [fsBold, fsItalic]\n Items.Strings = (\n 'A'\n 'B')\n"
                   " Ratio = 1.5\n Columns = <\n item\n Width = 64\n end\n item\n Caption = 'x'\n end>\n"
                   " object P: TPanel [2]\n end\nend",
                   "c.dfm");
  const FormObject back = ReadDesignerFile(WriteDesignerFile(o), "c.dfm");
  // Property order is kept: the set, the string list, the real 1.5 as Extended, then the
  // collection with its two items.
  EXPECT_EQ(back.properties[0].value.set, (std::vector<std::string>{"fsBold", "fsItalic"}));
  ASSERT_EQ(back.properties[1].value.list.size(), 2u);
  EXPECT_EQ(back.properties[1].value.list[1].text, "B");
  EXPECT_EQ(back.properties[2].value.type, ValueType::Extended);
  EXPECT_DOUBLE_EQ(back.properties[2].value.real, 1.5);
  ASSERT_EQ(back.properties[3].value.items.size(), 2u);
  EXPECT_EQ(back.properties[3].value.items[0].properties[0].second.integer, 64);
  ASSERT_EQ(back.children.size(), 1u);
  // The [2] after the class marks a child position, which comes back as hasChildPos with childPos
  // 2.
  EXPECT_TRUE(back.children[0].hasChildPos);
  EXPECT_EQ(back.children[0].childPos, 2);
}

TEST(DesignerFile, EveryTruncationFailsWithTheReadersError) {
  // This is the headered file of the sample page, which the loop cuts at every length below its
  // full size.
  const std::string resource = WriteDesignerFile(ReadTextForm(kPage, "welcome.dfm"));
  // Every prefix, from empty up to one byte short, must throw the reader's error with the file
  // name and an offset no further than the cut.
  for (size_t n = 0; n < resource.size(); ++n) {
    try {
      ReadDesignerFile(resource.substr(0, n), "cut.dfm");
      ADD_FAILURE() << "a file cut to " << n << " bytes was read";
    } catch (const FormStreamError& e) {
      EXPECT_EQ(e.File(), "cut.dfm") << n;
      EXPECT_LE(e.Offset(), n) << n;
    }
  }
}

TEST(DesignerFile, MalformedFilesNameFileAndOffset) {
  // This valid bare stream follows the header whose size field claims more bytes than there are.
  const std::string stream = WriteBinaryForm(ReadTextForm(kPage, "p.dfm"));
  std::string deep = "object F: TForm\n";
  // Forty panels are nested inside the form and each is closed, so the text is complete and only
  // its depth is refused.
  for (int k = 0; k < 40; ++k) deep += "object P" + std::to_string(k) + ": TPanel\n";
  for (int k = 0; k < 41; ++k) deep += "end\n";
  std::string deepBinary = "TPF0";
  // The stream ends after forty panel records opened one inside another. The reason must still be
  // the depth, so that check comes before the reader runs out of bytes.
  for (int k = 0; k < 40; ++k) deepBinary += std::string("\x06TPanel\x01P\x00", 10);
  // An LString claiming more bytes than the file holds.
  const std::string wrongLength = std::string("TPF0\x05TForm\x01"
                                              "F\x01P\x0C\xFF\xFF\xFF\x7F",
                                              19) +
                                  "abc";
  struct Row {
    const char* what;
    std::string bytes;
    // This is where the reader stopped. It is not compared for the deep rows.
    size_t offset;
    const char* reason;
  };
  // The binary offsets point at the field found wrong. 11 is where the stream begins after the
  // header, 15 is the length after the value type at 14, 7 is the header's size field, 1 its type,
  // and 4 and 10 are the length bytes of the class name and the component name. In the text rows,
  // 32 is the line end inside 'abc, 26 is the end of the text, and 24 is the ")" where a value
  // belongs.
  const Row rows[] = {
      {"no signature",
       std::string("\xFF\x0A\x00"
                   "F\x00\x30\x10\x04\x00\x00\x00"
                   "TPF1",
                   15),
       11, "no \"TPF0\" signature"},
      {"length beyond the end", wrongLength, 15, "length beyond the end of the stream"},
      {"unknown value type",
       std::string("TPF0\x05TForm\x01"
                   "F\x01P\x63",
                   15),
       14, "unknown value type 99"},
      {"header size beyond the end",
       std::string("\xFF\x0A\x00"
                   "F\x00\x30\x10\xFF\x00\x00\x00",
                   11) +
           stream,
       7, "resource size beyond the end of the file"},
      {"header of another type", std::string("\xFF\x0B\x00", 3), 1, "not a form resource"},
      {"deep text nesting", deep, 0, "components nested too deep"},
      {"deep binary nesting", deepBinary, 0, "components nested too deep"},
      {"unterminated string", "object F: TForm\n  Caption = 'abc\nend", 32, "unterminated string"},
      {"missing end", "object F: TForm\n  Tag = 1\n", 26, "missing \"end\""},
      {"no value", "object F: TForm\n  Tag = )\nend", 24, "expected a value"},
      // A header written from such a name would end at its NUL and read back as another page.
      {"class name with a NUL",
       std::string("TPF0\x06TF\x00rm\x01"
                   "F\x00\x00",
                   15),
       4, "class name is no identifier"},
      {"component name with a blank",
       std::string("TPF0\x05TForm\x02"
                   "F G\x00\x00",
                   15),
       10, "component name is no identifier"},
  };
  for (const Row& row : rows) {
    try {
      ReadDesignerFile(row.bytes, "bad.dfm");
      ADD_FAILURE() << row.what << ": read";
    } catch (const FormStreamError& e) {
      // The reason is compared whole, and the message must name the file in quotes together with
      // the same offset.
      EXPECT_EQ(e.Reason(), row.reason) << row.what;
      // The deep rows are picked out by their description and skip the offset check.
      if (std::string(row.what).find("deep") == std::string::npos) EXPECT_EQ(e.Offset(), row.offset) << row.what;
      EXPECT_NE(std::string(e.what()).find("\"bad.dfm\" at offset " + std::to_string(e.Offset())), std::string::npos)
          << row.what;
    }
  }
}

}  // namespace
}  // namespace pkw::forms
