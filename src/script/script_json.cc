// Writing the script model as JSON.

#include "script/script_json.h"

#include <algorithm>
#include <cstdio>

namespace varno {

namespace {

// Appends to a single string and keeps no track of nesting: the caller places braces and commas
// itself. The model and the code page are only referred to, so both must outlive the writer.
class JsonWriter {
 public:
  JsonWriter(const ScriptModel& model, const CodePage* codePage)
      : model_(model), codePage_(codePage) {}

  std::string& out() { return out_; }

  void Raw(const char* text) { out_ += text; }

  void Number(int value) { out_ += std::to_string(value); }

  void Bool(bool value) { out_ += value ? "true" : "false"; }

  // Index 0 stands for no string and becomes null without quotes, which keeps it apart from an
  // empty text, written as "".
  void Text(StringIndex index) {
    if (index == 0) {
      out_ += "null";
      return;
    }
    out_ += '"';
    const std::string_view bytes = model_.PoolView(index);
    // Held in a named variable because the loop below walks a view into it. Without a code page it
    // stays empty and the raw pool bytes are walked instead.
    const std::string converted = codePage_ ? codePage_->ToUtf8(bytes) : std::string();
    for (const char ch : codePage_ ? std::string_view(converted) : bytes) {
      // char may be signed, and a byte from 0x80 up would then be negative and pass for a control
      // character.
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
      } else if (c < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out_ += escaped;
      } else if (c >= 0x80 && codePage_) {
        out_ += static_cast<char>(c);  // UTF-8 already
      } else if (c >= 0x80) {
        // U+0080 to U+00FF in UTF-8.
        out_ += static_cast<char>(0xC0 | (c >> 6));
        // Byte 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 = 0xA9.
        out_ += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out_ += static_cast<char>(c);
      }
    }
    out_ += '"';
  }

  // `"key": ` with the separator before it.
  void Key(const char* key, bool first = false) {
    // The first key of an object must say so, or a comma would follow the opening brace. The key
    // is written unescaped, so it must hold no quote or backslash.
    if (!first) out_ += ", ";
    out_ += '"';
    out_ += key;
    out_ += "\": ";
  }

  // Each element of a record array on a line of its own.
  template <typename Range, typename Fn>
  void Array(const Range& range, Fn each) {
    out_ += '[';
    bool first = true;
    for (const auto& element : range) {
      // The separator goes before each element, so none trails after the last, and an empty range
      // gives "[]".
      out_ += first ? "\n  " : ",\n  ";
      first = false;
      each(element);
    }
    out_ += ']';
  }

 private:
  const ScriptModel& model_;
  const CodePage* codePage_;
  std::string out_;
};

}  // namespace

// Keys come out in a fixed order, one section after another. After a Raw that already wrote the
// comma and line break, Key is called with first set, so that no second comma appears.
std::string DumpScriptJson(const ScriptModel& model, bool accepted, const CodePage* codePage) {
  JsonWriter w(model, codePage);
  w.Raw("{");
  w.Key("accepted", true);
  w.Bool(accepted);
  w.Raw(",\n ");
  w.Key("setup", true);
  w.Raw("{");
  for (std::size_t k = 0; k < kSetupKeyNames.size(); ++k) {
    // The temporary string lives until the call ends, which is enough because Key copies the
    // characters.
    w.Key(std::string(kSetupKeyNames[k]).c_str(), k == 0);
    w.Text(model.setup[k]);
  }
  w.Raw("},\n ");
  w.Key("setupLines", true);
  w.Number(model.setupLineCount);
  w.Raw(",\n ");

  w.Key("disks", true);
  w.Array(model.Disks(), [&w](const DiskRecord& d) {
    w.Raw("{");
    w.Key("number", true);
    w.Number(d.number);
    w.Key("path");
    w.Text(d.path);
    w.Key("label");
    w.Text(d.label);
    w.Raw("}");
  });
  w.Raw(",\n ");

  w.Key("directories", true);
  w.Array(model.Directories(), [&w](const DirectoryRecord& d) {
    w.Raw("{");
    w.Key("key", true);
    w.Text(d.key);
    w.Key("path");
    w.Text(d.path);
    w.Key("third");
    w.Text(d.third);
    w.Raw("}");
  });
  w.Raw(",\n ");

  w.Key("apps", true);
  w.Array(model.FileEntries(), [&w](const FileEntry& e) {
    w.Raw("{");
    w.Key("disk", true);
    w.Number(e.disk);
    w.Key("flags");
    w.Text(e.flags);
    w.Key("destination");
    w.Text(e.destination);
    w.Key("subdirectory");
    w.Text(e.subdirectory);
    w.Key("file");
    w.Text(e.file);
    w.Key("title");
    w.Text(e.title);
    w.Key("component");
    w.Text(e.component);
    w.Key("description");
    w.Text(e.description);
    w.Key("sizeK");
    w.Number(e.sizeK);
    w.Raw("}");
  });
  w.Raw(",\n ");

  w.Key("progman", true);
  w.Array(model.ProgramGroups(), [&w](const ProgramGroupRecord& g) {
    w.Raw("{");
    w.Key("key", true);
    w.Text(g.key);
    w.Key("title");
    w.Text(g.title);
    w.Key("third");
    w.Text(g.third);
    w.Raw("}");
  });
  w.Raw(",\n ");

  w.Key("comments", true);
  w.Array(model.CommentGroups(), [&w](const CommentGroup& g) {
    w.Raw("{");
    w.Key("number", true);
    w.Number(g.number);
    w.Key("lines");
    w.Raw("[");
    // Ends at the first index 0, so lines stored as 5, 0, 7 give only the first.
    for (std::size_t i = 0; i < g.lines.size() && g.lines[i] != 0; ++i) {
      if (i) w.Raw(", ");
      w.Text(g.lines[i]);
    }
    w.Raw("]}");
  });
  w.Raw(",\n ");

  w.Key("exec", true);
  w.Text(model.programToRun);
  w.Raw(",\n ");

  w.Key("ini", true);
  w.Array(model.ProfileFiles(), [&w](const ProfileFileRecord& f) {
    w.Raw("{");
    w.Key("file", true);
    w.Text(f.file);
    w.Key("groups");
    w.Raw("[");
    // The count is brought into 0 to kMaxProfileGroups before it is used as a bound on the index
    // into groups.
    const int groups = f.groupCount < 0 ? 0 : std::min<int>(f.groupCount, kMaxProfileGroups);
    for (int a = 0; a < groups; ++a) {
      const ProfileGroup& g = f.groups[static_cast<std::size_t>(a)];
      w.Raw(a ? ",\n    {" : "\n    {");
      w.Key("application", true);
      w.Text(g.application);
      w.Key("entries");
      w.Raw("[");
      // Only the upper end needs a cap here: with a negative count the loop does not run.
      const int entries = std::min<int>(g.entryCount, kMaxProfileEntries);
      for (int e = 0; e < entries; ++e) {
        if (e) w.Raw(", ");
        w.Text(g.entries[static_cast<std::size_t>(e)]);
      }
      w.Raw("]}");
    }
    w.Raw("]}");
  });
  w.Raw(",\n ");

  w.Key("destination", true);
  // For a script that was not accepted this passes index 0, so the destination is written as null.
  w.Text(accepted ? model.destinationDirectory : StringIndex{0});
  w.Raw("}\n");
  // out() returns a reference, so without the move the whole text would be copied; the writer is
  // not used after this.
  return std::move(w.out());
}

}  // namespace varno
