// Writing the script model as JSON.

#include "script/script_json.h"

#include <algorithm>
#include <cstdint>

#include "text/json_writer.h"
#include "text/utf8.h"

namespace varno {

namespace {

// Turns a parsed script model into one JSON text for DumpScriptJson. The writer class appends to a
// single string, and the functions below it emit punctuation, keys and values in exactly the order
// they are called, so each must leave the brackets balanced for its caller. Flat records are
// described by field tables and share one routine, while setup, comment groups and profile files
// have their own because they nest or use parallel arrays. Texts are held in the model as pool
// indexes and become UTF-8 only when written.
class ScriptJsonWriter {
 public:
  ScriptJsonWriter(const ScriptModel& model, const CodePage* codePage)
      : model_(model), codePage_(codePage) {}

  std::string& out() { return out_; }

  // Appends without escaping, so it is for punctuation only; script texts go through Text.
  void Raw(const char* text) { out_ += text; }

  void Number(int value) { out_ += std::to_string(value); }

  void Bool(bool value) { out_ += value ? "true" : "false"; }

  void Text(StringIndex index) {
    // Index 0 stands for no text and becomes null, which keeps it apart from a text that is
    // present but empty, written as "".
    if (index == 0) {
      out_ += "null";
      return;
    }
    const std::string_view bytes = model_.PoolView(index);
    // Without a code page the bytes are read as Latin-1, so that the output is UTF-8 either way.
    AppendJsonString(out_, codePage_ ? codePage_->ToUtf8(bytes) : Latin1ToUtf8(bytes));
  }

  // `"key": ` with the separator before it.
  void Key(const char* key, bool first = false) {
    // JSON allows no comma before the first member, so the caller has to pass first = true right
    // after an opening brace.
    if (!first) out_ += ", ";
    out_ += '"';
    out_ += key;
    out_ += "\": ";
  }

  // Each element of a record array on a line of its own.
  template <typename Range, typename Fn>
  void Array(const Range& range, Fn each) {
    // Two elements give "[", a new line and the first, then a comma, a new line and the second,
    // then "]". An empty range gives "[]".
    out_ += '[';
    bool first = true;
    for (const auto& element : range) {
      out_ += first ? "\n  " : ",\n  ";
      first = false;
      each(element);
    }
    out_ += ']';
  }

 private:
  // Held by reference and pointer, so the model and the code page must outlive the writer. The
  // code page may be null.
  const ScriptModel& model_;
  const CodePage* codePage_;
  std::string out_;
};

// One scalar member of a record and its JSON key: a number or a pool text.
template <typename Record>
struct JsonField {
  // Exactly one of the two member pointers is set; WriteFields tells a number from a text by which
  // one is not null. NumberField and TextField keep to this.
  const char* key;
  std::int16_t Record::*number;
  StringIndex Record::*text;
};

template <typename Record>
constexpr JsonField<Record> NumberField(const char* key, std::int16_t Record::*member) {
  return {key, member, nullptr};
}

template <typename Record>
constexpr JsonField<Record> TextField(const char* key, StringIndex Record::*member) {
  return {key, nullptr, member};
}

// The order of the rows in this and the following tables is the order of the members in the
// output.
constexpr JsonField<DiskRecord> kDiskFields[] = {
    NumberField("number", &DiskRecord::number),
    TextField("path", &DiskRecord::path),
    TextField("label", &DiskRecord::label),
};

constexpr JsonField<DirectoryRecord> kDirectoryFields[] = {
    TextField("key", &DirectoryRecord::key),
    TextField("path", &DirectoryRecord::path),
    TextField("third", &DirectoryRecord::third),
};

constexpr JsonField<FileEntry> kFileEntryFields[] = {
    NumberField("disk", &FileEntry::disk),
    TextField("flags", &FileEntry::flags),
    TextField("destination", &FileEntry::destination),
    TextField("subdirectory", &FileEntry::subdirectory),
    TextField("file", &FileEntry::file),
    TextField("title", &FileEntry::title),
    TextField("component", &FileEntry::component),
    TextField("description", &FileEntry::description),
    NumberField("sizeK", &FileEntry::sizeK),
};

constexpr JsonField<ProgramGroupRecord> kProgramGroupFields[] = {
    TextField("key", &ProgramGroupRecord::key),
    TextField("title", &ProgramGroupRecord::title),
    TextField("third", &ProgramGroupRecord::third),
};

// The fields of a record, without the braces around them.
template <typename Record, std::size_t N>
void WriteFields(ScriptJsonWriter& w, const Record& record, const JsonField<Record> (&fields)[N]) {
  bool first = true;
  for (const JsonField<Record>& field : fields) {
    w.Key(field.key, first);
    first = false;
    if (field.number) {
      w.Number(record.*field.number);
    } else {
      w.Text(record.*field.text);
    }
  }
}

// A record array whose elements are flat objects described by a field table.
template <typename Range, typename Record, std::size_t N>
void WriteRecords(ScriptJsonWriter& w, const Range& range, const JsonField<Record> (&fields)[N]) {
  w.Array(range, [&w, &fields](const Record& record) {
    w.Raw("{");
    WriteFields(w, record, fields);
    w.Raw("}");
  });
}

void WriteSetup(ScriptJsonWriter& w, const ScriptModel& model) {
  w.Raw("{");
  for (std::size_t k = 0; k < kSetupKeyNames.size(); ++k) {
    // The key is copied into a std::string because a string view need not end in a zero byte,
    // which Key relies on. The temporary lasts until the call is over. Names and values are paired
    // by position, so both arrays must keep the same order.
    w.Key(std::string(kSetupKeyNames[k]).c_str(), k == 0);
    w.Text(model.setup[k]);
  }
  w.Raw("}");
}

void WriteCommentGroup(ScriptJsonWriter& w, const CommentGroup& g) {
  w.Raw("{");
  w.Key("number", true);
  w.Number(g.number);
  w.Key("lines");
  w.Raw("[");
  // The lines end at the first index 0 or at the end of the array, whichever comes first, so a
  // full array needs no terminator.
  for (std::size_t i = 0; i < g.lines.size() && g.lines[i] != 0; ++i) {
    if (i) w.Raw(", ");
    w.Text(g.lines[i]);
  }
  w.Raw("]}");
}

// Writes the closing brace but not the opening one, which WriteProfileFile puts out together with
// the line break before each group.
void WriteProfileGroup(ScriptJsonWriter& w, const ProfileGroup& g) {
  w.Key("application", true);
  w.Text(g.application);
  w.Key("entries");
  w.Raw("[");
  // The count is capped at kMaxProfileEntries so that the loop stays inside the table; a negative
  // count writes an empty list.
  const int entries = std::min<int>(g.entryCount, kMaxProfileEntries);
  for (int e = 0; e < entries; ++e) {
    if (e) w.Raw(", ");
    w.Text(g.entries[static_cast<std::size_t>(e)]);
  }
  w.Raw("]}");
}

void WriteProfileFile(ScriptJsonWriter& w, const ProfileFileRecord& f) {
  w.Raw("{");
  w.Key("file", true);
  w.Text(f.file);
  w.Key("groups");
  w.Raw("[");
  const int groups = f.groupCount < 0 ? 0 : std::min<int>(f.groupCount, kMaxProfileGroups);
  for (int a = 0; a < groups; ++a) {
    w.Raw(a ? ",\n    {" : "\n    {");
    WriteProfileGroup(w, f.groups[static_cast<std::size_t>(a)]);
  }
  w.Raw("]}");
}

// Opens a top-level member; every member but the first begins a new line.
void Section(ScriptJsonWriter& w, const char* key) {
  // The comma is written here with the line break, so Key is told not to add a second one. This
  // needs an earlier member, which is why "accepted" is written directly.
  w.Raw(",\n ");
  w.Key(key, true);
}

}  // namespace

// The "accepted" flag comes from the caller and is not worked out from the model. The model's
// sections are written whether it is true or not; only the destination depends on it.
std::string DumpScriptJson(const ScriptModel& model, bool accepted, const CodePage* codePage) {
  ScriptJsonWriter w(model, codePage);
  w.Raw("{");
  w.Key("accepted", true);
  w.Bool(accepted);
  Section(w, "setup");
  WriteSetup(w, model);
  Section(w, "setupLines");
  w.Number(model.setupLineCount);
  Section(w, "disks");
  WriteRecords(w, model.Disks(), kDiskFields);
  Section(w, "directories");
  WriteRecords(w, model.Directories(), kDirectoryFields);
  Section(w, "apps");
  WriteRecords(w, model.FileEntries(), kFileEntryFields);
  Section(w, "progman");
  WriteRecords(w, model.ProgramGroups(), kProgramGroupFields);
  Section(w, "comments");
  w.Array(model.CommentGroups(), [&w](const CommentGroup& g) { WriteCommentGroup(w, g); });
  Section(w, "exec");
  w.Text(model.programToRun);
  Section(w, "ini");
  w.Array(model.ProfileFiles(), [&w](const ProfileFileRecord& f) { WriteProfileFile(w, f); });
  Section(w, "destination");
  // For a script that was not accepted, index 0 makes the destination null whatever the model
  // holds.
  w.Text(accepted ? model.destinationDirectory : StringIndex{0});
  w.Raw("}\n");
  // out() returns a reference, so a plain return would copy the whole text. Moving is fine because
  // the writer is not used again.
  return std::move(w.out());
}

}  // namespace varno
