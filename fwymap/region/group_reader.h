// Files of four-line groups (Coast.utm, Fwy.utm): line A ends the file when
// it begins with "END", lines B and C are the two points of one piece
// (easting in characters 1 to 6, northing in 9 to 15), line D is ignored.
// The reader leaves the number types to its callers: the coast keeps the
// easting's fraction and rounds the northing, the freeway segments round
// only the end point.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "shared/decimal.h"
#include "shared/lines.h"

namespace freeway {

// One point line as read: its fields and their values as decimal numbers.
struct GroupPoint {
  std::string_view easting_field;   // characters 1 to 6
  std::string_view northing_field;  // characters 9 to 15
  double easting = 0;
  double northing = 0;
};

struct GroupPiece {
  GroupPoint first;   // line B
  GroupPoint second;  // line C
  int group = 0;      // 1 for the file's first group
};

// How the reading ended.
enum class GroupEnd {
  kEndLine,    // a line A beginning with "END"
  kEndOfFile,  // the end of the file before a group
  kCutShort,   // the file ended after line A or B: that group is dropped
  kStopped,    // the caller could take no more (its table is full)
};

struct GroupReport {
  GroupEnd end = GroupEnd::kEndOfFile;
  int pieces = 0;  // pieces the caller took
};

// What is wrong with a file whose reading ended as `report` says: "" when
// it was read whole; otherwise what fitted was kept, and the file is named.
inline std::string GroupProblem(const std::string& file, const GroupReport& report,
                                const std::string& capacity) {
  if (report.end == GroupEnd::kCutShort)
    return file + " ends inside group " + std::to_string(report.pieces + 1);
  if (report.end == GroupEnd::kStopped) return file + " holds more than " + capacity;
  return "";
}

inline GroupPoint ReadGroupPoint(std::string_view line) {
  GroupPoint point;
  point.easting_field = shared::Columns(line, 1, 6);
  point.northing_field = shared::Columns(line, 9, 15);
  point.easting = shared::ReadDecimal(point.easting_field);
  point.northing = shared::ReadDecimal(point.northing_field);
  return point;
}

// Reads the groups of `bytes` in file order and hands each piece to
// `on_piece(const GroupPiece&)`, which returns false when it cannot take the
// piece (its table is full); the reading stops there. The fields of a piece
// are views of `bytes`. A file that ends after line C (no line D) still
// gives that piece. Lines end as in a file people edit (CR LF or LF), and
// blank lines after the last group are no group.
template <typename OnPiece>
GroupReport ReadPointGroups(std::string_view bytes, OnPiece&& on_piece) {
  shared::LineReader lines(bytes, shared::LineRule::kEdited);
  GroupReport report;
  for (int group = 1;; ++group) {
    if (lines.AtEnd()) {
      report.end = GroupEnd::kEndOfFile;
      return report;
    }
    std::optional<std::string_view> a = lines.Next();
    if (a->compare(0, 3, "END") == 0) {
      report.end = GroupEnd::kEndLine;
      return report;
    }
    std::optional<std::string_view> b = lines.Next();
    std::optional<std::string_view> c = lines.Next();
    if (!b || !c) {
      report.end = GroupEnd::kCutShort;
      return report;
    }
    lines.Next();  // line D
    const GroupPiece piece{ReadGroupPoint(*b), ReadGroupPoint(*c), group};
    if (!on_piece(piece)) {
      report.end = GroupEnd::kStopped;
      return report;
    }
    ++report.pieces;
  }
}

}  // namespace freeway
