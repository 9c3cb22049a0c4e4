#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace bl {

class ChangeTarget;
class StateFile;

// The journal of one file is a chain of segment files, each a sequence of frames. A frame
// is a 48-byte header and a payload padded to 8 bytes, both with checksums, so a frame cut
// short by a crash (or changed on the disk) is told from a whole one.
inline constexpr char kJournalMagic[4] = {'B', 'L', 'J', 'R'};
inline constexpr uint16_t kJournalVersion = 1;

enum class RecordKind : uint32_t { overwrite = 1, insert = 2, remove = 3, resize = 4, stamp = 5, undo = 6 };

enum class FrameType : uint16_t {
  begin = 1,      // a change starts: its ChangeRecord
  before = 2,     // bytes as they were before a part of the change (BeforeEntry list)
  end = 3,        // the change is complete: the file's identity afterwards
  abandoned = 4,  // the change was taken back before it was complete
  segment = 5,    // the first frame of every segment: the file's device and inode
};

struct FrameHeader {
  char magic[4];
  uint16_t version;
  uint16_t type;
  uint64_t change;  // the change's number, counting up from 1 over the journal's life
  uint64_t length;  // payload bytes, without the padding
  uint64_t payload_sum;
  uint64_t reserved;
  uint64_t header_sum;  // of the 40 bytes above
};
static_assert(sizeof(FrameHeader) == 48);

// What a change is, recorded before it touches the file.
struct ChangeRecord {
  RecordKind kind = RecordKind::overwrite;
  uint32_t reserved = 0;
  uint64_t undoes = 0;    // for an undo: the number of the change it takes back
  int64_t position = 0;   // insert, remove: where; resize: the new size
  int64_t length = 0;     // insert, remove: how many bytes
  FileIdentity before;    // the file as the change found it
  FileStamp stamp;        // stamp: the new stamp
  uint32_t undoable = 1;  // 0: no undo data is kept (it would exceed the limit)
  int64_t epoch_bytes = 0;  // insert, remove: the move's epoch size (the scratch slots' layout)
  char label[64] = {};    // "Insert Block of 16 bytes at 100", for the undo message
  std::string label_text() const;
  void set_label(const std::string& text);
};

// A before-image of one range: raw bytes, or for a case change a bit map of the bytes
// that differed only in bit 5, with that bit's old value (1 for set_bit5).
enum class BeforeForm : uint8_t { raw = 0, set_bit5 = 1, clear_bit5 = 2 };
struct BeforeEntryHead {
  int64_t offset;
  uint32_t length;  // bytes of the file the entry covers
  uint8_t form;
  uint8_t pad[3];
};
static_assert(sizeof(BeforeEntryHead) == 16);

// Bytes of an entry's data (before padding).
inline size_t entry_data_bytes(const BeforeEntryHead& h) {
  return h.form == static_cast<uint8_t>(BeforeForm::raw) ? h.length : (h.length + 7) / 8;
}
inline size_t padded(size_t n) { return (n + 7) & ~size_t{7}; }

// A fast 64-bit checksum (not cryptographic): catches torn writes and stray bytes.
uint64_t checksum(const void* data, size_t n, uint64_t seed = 0);

// Appends the before-images of old -> new over n bytes at offset to out: nothing where
// they agree, bit maps where every difference is a case change, raw bytes otherwise.
void encode_before(int64_t offset, const uint8_t* old_bytes, const uint8_t* new_bytes, uint32_t n,
                   std::vector<uint8_t>& out);

// Puts one entry back into bytes (the file's bytes over the entry's range, as they are now
// or half-changed): afterwards they are as before. Idempotent.
void apply_before(const BeforeEntryHead& head, const uint8_t* data, uint8_t* bytes);

// Puts back every entry of a before frame's payload into the file, the last first (so that
// of overlapping entries the oldest bytes stay). Idempotent; false when a read or a write
// of the file failed.
bool apply_entries(const std::vector<uint8_t>& payload, ChangeTarget& target);

struct Frame {
  FrameHeader header{};
  int64_t at = 0;  // offset of the header in its segment
  std::vector<uint8_t> payload;
};

// Appends a frame at `at`; returns the offset behind it, or -1 when the write failed.
int64_t write_frame(StateFile& file, int64_t at, FrameType type, uint64_t change, const void* payload,
                    size_t length, FrameHeader* written = nullptr);

enum class ScanEnd {
  clean,      // the segment ends with a whole frame
  torn_tail,  // its last frame is cut short or half written (a crash while appending)
  corrupt,    // a frame in the middle is damaged, or the segment is not a journal at all
  other_version,
};
struct SegmentScan {
  std::vector<Frame> frames;  // the whole frames from the start (payloads of begin/end only)
  int64_t valid_end = 0;      // offset behind the last whole frame
  ScanEnd end = ScanEnd::clean;
};
// Reads a segment. Payloads of before frames are not kept (they can be large): their
// place is in Frame::at.
SegmentScan scan_segment(StateFile& file);

// Reads a before frame's payload back and checks it.
bool read_frame_payload(StateFile& file, const Frame& frame, std::vector<uint8_t>& payload);

}  // namespace bl
