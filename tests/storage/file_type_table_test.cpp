/*
 * Checks the table that maps each field type to the name a saved file uses for it, to the encoding
 * of its values and to a default display width, and checks the names of field kinds. Names are
 * checked both ways. A type's name must read back as that type. Names the table does not know, or
 * whose type it refuses, fail with a message quoting the name as read.
 */
#include "storage/file_type_table.h"

#include <gtest/gtest.h>

#include "table/errors.h"
#include "test_support.h"

namespace notavo {
namespace {

TEST(FileTypeTableTest, AcceptedNamesLeadBackToTheirType) {
  // Counts the types a file accepts. The total of 31 pins that count, so accepting or refusing one
  // more type fails the test.
  int accepted = 0;
  for (int code = 0; code < kFieldTypeCount; ++code) {
    auto type = static_cast<FieldType>(code);
    if (FileEncodingOf(type) == FileValueEncoding::kNotAccepted) continue;
    ++accepted;
    EXPECT_EQ(FieldTypeFromFileName(FileTypeName(type)), type) << FileTypeName(type);
  }
  EXPECT_EQ(accepted, 31);
}

TEST(FileTypeTableTest, NamesDifferFromTheFrameworkNamesWhereTheFileSaysSo) {
  EXPECT_EQ(FileTypeName(FieldType::ftSmallint), "SmallInt");
  EXPECT_EQ(FileTypeName(FieldType::ftDBaseOle), "dBaseOle");
  EXPECT_EQ(FileTypeName(FieldType::ftLargeint), "LargeInt");
  EXPECT_EQ(FileTypeName(FieldType::ftOraBlob), "HugeBlob");
  EXPECT_EQ(FileTypeName(FieldType::ftOraClob), "HugeClob");
  EXPECT_EQ(FileTypeName(FieldType::ftIDispatch), "Dispatch");
  EXPECT_EQ(FileTypeName(FieldType::ftTimeStamp), "SQLTimeStamp");
  EXPECT_EQ(FileTypeName(FieldType::ftFMTBcd), "FMTBcdField");
}

TEST(FileTypeTableTest, UnknownOrRefusedNamesFailWithTheNameAsRead) {
  // Lower case, the framework's own spelling, an empty name, a trailing space and the names of
  // refused types all fail, so matching is exact. Dispatch is the file name of ftIDispatch above,
  // yet reading it fails: the round trip above then implies that type is not accepted.
  for (const char* name : {"string", "ftString", "", "Unknown", "Cursor", "Reference", "DataSet",
                           "Variant", "Interface", "Dispatch", "String "}) {
    EXPECT_EQ(NOTAVO_MESSAGE_OF(EMemTableError, FieldTypeFromFileName(name)),
              std::string("Unknown field type (") + name + ")");
  }
}

TEST(FileTypeTableTest, EncodingsFollowTheType) {
  EXPECT_EQ(FileEncodingOf(FieldType::ftAutoInc), FileValueEncoding::kInteger);
  EXPECT_EQ(FileEncodingOf(FieldType::ftWord), FileValueEncoding::kInteger);
  EXPECT_EQ(FileEncodingOf(FieldType::ftBoolean), FileValueEncoding::kBoolean);
  EXPECT_EQ(FileEncodingOf(FieldType::ftDateTime), FileValueEncoding::kNumber);
  EXPECT_EQ(FileEncodingOf(FieldType::ftLargeint), FileValueEncoding::kNumber);
  EXPECT_EQ(FileEncodingOf(FieldType::ftCurrency), FileValueEncoding::kDecimalAmount);
  EXPECT_EQ(FileEncodingOf(FieldType::ftBCD), FileValueEncoding::kDecimalAmount);
  EXPECT_EQ(FileEncodingOf(FieldType::ftWideString), FileValueEncoding::kUtf8InText);
  EXPECT_EQ(FileEncodingOf(FieldType::ftMemo), FileValueEncoding::kText);
  EXPECT_EQ(FileEncodingOf(FieldType::ftBlob), FileValueEncoding::kBytesInText);
  EXPECT_EQ(FileEncodingOf(FieldType::ftVarBytes), FileValueEncoding::kBytesInText);
  EXPECT_EQ(FileEncodingOf(FieldType::ftFMTBcd), FileValueEncoding::kText);
  EXPECT_EQ(FileEncodingOf(FieldType::ftCursor), FileValueEncoding::kNotAccepted);
}

TEST(FileTypeTableTest, KindNamesMatchExactlyElseCountAsData) {
  const FieldKind kinds[] = {FieldKind::fkData, FieldKind::fkCalculated, FieldKind::fkLookup,
                             FieldKind::fkInternalCalc, FieldKind::fkAggregate};
  // Every kind's name reads back as that kind. Any other name, even one that differs only in case
  // or is empty, counts as fkData.
  for (FieldKind kind : kinds) EXPECT_EQ(FieldKindFromName(FieldKindName(kind)), kind);
  EXPECT_EQ(FieldKindName(FieldKind::fkInternalCalc), "InternalCalc");
  EXPECT_EQ(FieldKindFromName("calculated"), FieldKind::fkData);
  EXPECT_EQ(FieldKindFromName(""), FieldKind::fkData);
}

TEST(FileTypeTableTest, DefaultWidthsOfTheCardColumns) {
  // The second argument is the field size. A string's width is its size, 50 here, while the other
  // types shown get a fixed width even when the size passed is 0.
  EXPECT_EQ(DefaultDisplayWidth(FieldType::ftAutoInc, 0), 10);
  EXPECT_EQ(DefaultDisplayWidth(FieldType::ftString, 50), 50);
  EXPECT_EQ(DefaultDisplayWidth(FieldType::ftMemo, 0), 10);
  EXPECT_EQ(DefaultDisplayWidth(FieldType::ftDateTime, 0), 18);
}

}  // namespace
}  // namespace notavo
