/*
 * Runs the step in which the user picks optional components, from finding them in the script to
 * reporting the choice. `PrepareSelection` fills an `InstallSelection` with the offered entries,
 * the bytes already required and the free space, and has to run before `RunComponentsPhase`. The
 * dialog then works on that same record through `run.shownSelection`, which is set only while the
 * dialog is up. A line's index in the list box doubles as its position in `componentList` and
 * `chosen`, so the list must keep the order in which it was filled. Components given on the
 * command line go through the same line order and preselect lines instead of all of them.
 */
#include "components/components.h"

#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "components/given_components.h"
#include "components/kilobyte_field.h"
#include "host/host.h"
#include "resources/dialog_ids.h"
#include "resources/resources.h"
#include "resources/string_ids.h"
#include "script/script_model.h"
#include "session/message_text.h"
#include "session/messages.h"
#include "session/run_report.h"

namespace varno {

namespace {

// Limit for the name part of a painted line; `FillComponentList` inserts the text uncut.
constexpr std::size_t kLineTextBytes = 128;

// The number of lines the list has, bounded by the record's tables.
int LineCount(const ComponentsContext& run, Hwnd list) {
  // A negative count becomes 0, so callers can use the result directly as a bound for indexes into
  // `chosen`.
  int count = run.ui.ui.ListItemCount(list);
  if (count < 0) return 0;
  return count < kMaxComponents ? count : kMaxComponents;
}

// The required bytes plus those of every selected line.
std::int64_t SelectedBytes(const ComponentsContext& run, Hwnd list,
                           const InstallSelection& record) {
  // Relies on `neededBytes` still holding the required files alone, which is true until
  // `CheckSpaceOnInstall` overwrites it. Each line's item handle carries its size in bytes.
  std::int64_t sum = record.neededBytes;
  for (int i = run.ui.ui.ListNextSelected(list, -1); i >= 0;
       i = run.ui.ui.ListNextSelected(list, i)) {
    sum += run.ui.ui.ListItemHandle(list, i);
  }
  return sum;
}

void SelectAllLines(const ComponentsContext& run, Hwnd list, bool select) {
  int count = run.ui.ui.ListItemCount(list);
  for (int i = 0; i < count; ++i) run.ui.ui.ListSelectItem(list, i, select);
}

// Window procedure of the dialog. It keeps no copy of the selection: the record arrives with
// WM_INITDLG and is reached through `run_.shownSelection` afterwards, so handlers test that
// pointer before they use it.
class ComponentsDialog : public WindowProcedure {
 public:
  // `given`: the lines the command line chose, in place of all of them.
  ComponentsDialog(const ComponentsContext& run, const std::vector<bool>* given)
      : run_(run), given_(given) {}

  // Who chose what the dialog closed with.
  const char* by() const { return by_; }

  MResult Handle(Hwnd dialog, std::uint32_t msg, MParam mp1, MParam mp2) override {
    WindowSystem& ui = run_.ui.ui;
    switch (msg) {
      case WM_INITDLG: {
        auto* record = reinterpret_cast<InstallSelection*>(mp2);
        SetDialogTitle(run_.ui, dialog);
        // Set before the list is filled and lines are selected, because the LN_SELECT and
        // WM_DRAWITEM handlers do nothing without it.
        run_.shownSelection = record;
        PlaceDialog(run_.ui.ui, dialog);
        if (record) FillComponentList(run_, dialog, *record);
        Hwnd list = ui.ControlOf(dialog, ComponentsIds::kList);
        ui.SetFocus(list);
        ui.ShowWindow(dialog, true);
        ui.InvalidateWindow(list);
        ui.UpdateWindow(dialog);
        if (given_ && record) {
          SelectGiven(dialog, *record);
        } else {
          // Every component starts selected.
          ui.Post(dialog, WM_COMMAND, ComponentsIds::kSelectAll, 0);
          ui.EnableWindow(ui.ControlOf(dialog, ComponentsIds::kSelectAll), false);
        }
        // A result of 1 tells the dialog manager that the focus was already set here, so it leaves
        // the focus on the list.
        return 1;
      }
      case WM_COMMAND:
        Command(dialog, LowWord(mp1));
        return 0;
      case WM_CONTROL:
        if (LowWord(mp1) == ComponentsIds::kList && HighWord(mp1) == LN_SELECT &&
            run_.shownSelection) {
          int state = UpdateSelection(run_, dialog, *run_.shownSelection);
          // State 2 means every line is selected and 0 means none, so a button is disabled when
          // pressing it would change nothing. With one of three lines selected the state is 1 and
          // both stay enabled.
          ui.EnableWindow(ui.ControlOf(dialog, ComponentsIds::kSelectAll), state != 2);
          ui.EnableWindow(ui.ControlOf(dialog, ComponentsIds::kDeselectAll), state != 0);
        }
        return 0;
      case WM_MEASUREITEM:
        return ui.DefaultFontMetrics().maxBaselineExtent;
      case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const OwnerItem*>(mp2);
        if (item && item->index != -1 && item->selectionChanged && run_.shownSelection) {
          DrawComponentItem(run_, dialog, *item, *run_.shownSelection);
        }
        return 0;
      }
      case WM_DESTROY:
        // The record belongs to the caller of the dialog; dropping the pointer keeps late messages
        // from touching it.
        run_.shownSelection = nullptr;
        return ui.DefaultProc(dialog, msg, mp1, mp2);
      default:
        return ui.DefaultProc(dialog, msg, mp1, mp2);
    }
  }

 private:
  // Selects directly instead of posting, and sets each line both ways, so lines that were not
  // given end up deselected. Lines beyond the end of `given_` count as not given; an empty vector
  // therefore deselects the whole list.
  void SelectGiven(Hwnd dialog, InstallSelection& record) {
    WindowSystem& ui = run_.ui.ui;
    Hwnd list = ui.ControlOf(dialog, ComponentsIds::kList);
    const int count = LineCount(run_, list);
    for (int i = 0; i < count; ++i) {
      ui.ListSelectItem(list, i, static_cast<std::size_t>(i) < given_->size() && (*given_)[i]);
    }
    const int state = UpdateSelection(run_, dialog, record);
    ui.EnableWindow(ui.ControlOf(dialog, ComponentsIds::kSelectAll), state != 2);
    ui.EnableWindow(ui.ControlOf(dialog, ComponentsIds::kDeselectAll), state != 0);
  }

  // Whether the selection is the one the command line gave.
  bool AsGiven(const InstallSelection& record) const {
    if (!given_) return false;
    for (std::size_t i = 0; i < given_->size() && i < record.chosen.size(); ++i) {
      // `chosen` holds numbers and `given_` holds booleans, hence the comparison with 0 first.
      if ((record.chosen[i] != 0) != (*given_)[i]) return false;
    }
    return true;
  }

  void Command(Hwnd dialog, std::uint16_t id) {
    WindowSystem& ui = run_.ui.ui;
    Hwnd list = ui.ControlOf(dialog, ComponentsIds::kList);
    switch (id) {
      case ComponentsIds::kInstall:
        // Two questions can follow each other here: declining the low space warning leads to the
        // exit question, and declining that too leaves the dialog open with the selection intact.
        if (CheckSpaceOnInstall(run_, dialog, run_.shownSelection)) {
          if (run_.shownSelection) {
            // Decided at the moment of closing, so a command line choice that the user has altered
            // is credited to the answerer instead. `by_` may then point into
            // `run_.answers.answerer`, which must stay unchanged while `by()` is in use.
            by_ = AsGiven(*run_.shownSelection) ? "command line" : run_.answers.answerer.c_str();
          }
          ui.DismissDialog(dialog, 1);
        } else if (ConfirmExit(run_.ui.ui, dialog, run_.exit)) {
          ui.DismissDialog(dialog, 0);
        }
        break;
      case ComponentsIds::kCancel:
        if (ConfirmExit(run_.ui.ui, dialog, run_.exit)) ui.DismissDialog(dialog, 0);
        break;
      case ComponentsIds::kSelectAll:
      case ComponentsIds::kDeselectAll: {
        bool select = id == ComponentsIds::kSelectAll;
        ui.EnableWindow(ui.ControlOf(dialog, id), false);
        ui.EnableWindow(
            ui.ControlOf(dialog, select ? ComponentsIds::kDeselectAll : ComponentsIds::kSelectAll),
            true);
        SelectAllLines(run_, list, select);
        if (run_.shownSelection) UpdateSelection(run_, dialog, *run_.shownSelection);
        // The button just pressed is now disabled, so the focus moves to the list to keep the
        // keyboard usable.
        ui.SetFocus(list);
        break;
      }
      default:
        break;
    }
  }

  const ComponentsContext& run_;
  const std::vector<bool>* given_;
  const char* by_ = "user";
};

}  // namespace

// Fills the record from the script without any window. For entries of 100K flagged R, 300K flagged
// D and 50K flagged D, `neededBytes` becomes 102400 and `componentList` starts 1, 2, -1. An entry
// with both flags is offered and also counted as required. Returns 0 only for a null record; a
// null script gives 1 with nothing offered.
int PrepareSelection(const ScriptModel* script, Host& host, InstallSelection* record) {
  if (!record) return 0;
  record->componentList.fill(-1);
  record->offeredSizesK.fill(-1);
  record->chosen.fill(0);
  record->nextPosition = -1;
  record->entryCount = -1;

  // Free space of the destination's drive. A drive whose figure cannot be
  // read counts as full, so that the user is asked before the copy.
  record->availableBytes = 0;
  record->neededBytes = 0;
  std::string destination = GetDestinationDirectory(script);
  char letter = destination.empty() ? '\0' : destination[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  std::uint64_t free = 0;
  // Drives are numbered from 1, so 'C' (67) becomes 3. A destination that does not start with a
  // letter skips the query and keeps the 0 set above.
  if (letter >= 'A' && letter <= 'Z' && host.FreeSpace(letter - 64, &free) == HostError::kNone) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Clamped because the record is signed: a larger figure would turn negative and look like a
    // full drive.
    record->availableBytes = static_cast<std::int64_t>(free < kMax ? free : kMax);
  }
  if (!script) return 1;

  int offered = 0;
  std::span<const FileEntry> entries = script->FileEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string flags = script->GetPoolString(entries[i].flags);
    for (char c : flags) {
      if (c == 'D' || c == 'd') {
        // Offers past the table's size are dropped. A full table has no closing -1, which is why
        // the loops over it test `kMaxComponents` as well.
        if (offered < kMaxComponents) {
          record->componentList[offered] = static_cast<std::int16_t>(i);
          record->offeredSizesK[offered] = entries[i].sizeK;
          ++offered;
        }
      } else if (c == 'R' || c == 'r') {
        record->neededBytes += static_cast<std::int64_t>(entries[i].sizeK) * 1024;
      }
    }
  }
  return 1;
}

void SetKilobyteField(const ComponentsContext& run, Hwnd dialog, std::uint16_t id,
                      std::int64_t kilobytes) {
  Hwnd field = run.ui.ui.ControlOf(dialog, id);
  // The field's current text is read back as the input for the new one, so the figure is replaced
  // within it and the field can be updated repeatedly.
  run.ui.ui.SetWindowText(field, ReplaceKilobytes(run.ui.ui.WindowText(field), kilobytes));
}

// Appends without clearing the list, so it is meant to run once per dialog, from WM_INITDLG. The
// three fields first show the required files alone; `UpdateSelection` brings them up to date once
// lines are selected.
void FillComponentList(const ComponentsContext& run, Hwnd dialog, InstallSelection& record) {
  if (!run.script) return;
  const ScriptModel& script = *run.script;
  SetKilobyteField(run, dialog, ComponentsIds::kNeeded, ToKilobytes(record.neededBytes));
  SetKilobyteField(run, dialog, ComponentsIds::kAvailable, ToKilobytes(record.availableBytes));
  SetKilobyteField(run, dialog, ComponentsIds::kRemaining,
                   ToKilobytes(record.availableBytes - record.neededBytes));
  Hwnd list = run.ui.ui.ControlOf(dialog, ComponentsIds::kList);
  std::span<const FileEntry> entries = script.FileEntries();
  for (int pos = 0; pos < kMaxComponents && record.componentList[pos] != -1; ++pos) {
    int index = record.componentList[pos];
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) continue;
    // A 300K component named Samples gives the line "Samples  (300K)" and the handle 307200. The
    // sums and the painted size come from the handle, not from this text.
    std::string line = script.GetPoolString(entries[index].component);
    line += "  (";
    line += std::to_string(record.offeredSizesK[pos]);
    line += "K)";
    int at = run.ui.ui.ListInsertItem(list, line);
    if (at >= 0) {
      run.ui.ui.ListSetItemHandle(list, at,
                                  static_cast<std::int64_t>(record.offeredSizesK[pos]) * 1024);
    }
  }
}

// Rebuilds `chosen` and the sum from the list each time, so nothing drifts between calls. With
// 1048576 required bytes and one selected 300K line the sum is 1355776. `neededBytes` itself is
// left alone, since adding to it would count the lines again on the next call. Returns 0 for none
// selected, 1 for some, 2 for all.
int UpdateSelection(const ComponentsContext& run, Hwnd dialog, InstallSelection& record) {
  Hwnd list = run.ui.ui.ControlOf(dialog, ComponentsIds::kList);
  int count = LineCount(run, list);
  for (int i = 0; i < count; ++i) record.chosen[i] = 0;
  std::int64_t sum = record.neededBytes;
  int selected = 0;
  for (int i = run.ui.ui.ListNextSelected(list, -1); i >= 0 && i < count;
       i = run.ui.ui.ListNextSelected(list, i)) {
    record.chosen[i] = 1;
    sum += run.ui.ui.ListItemHandle(list, i);
    ++selected;
  }
  SetKilobyteField(run, dialog, ComponentsIds::kNeeded, ToKilobytes(sum));
  SetKilobyteField(run, dialog, ComponentsIds::kRemaining,
                   ToKilobytes(record.availableBytes - sum));
  // Tested first so that an empty list reports none; 0 selected of 0 lines would otherwise pass
  // for all.
  if (selected == 0) return 0;
  return selected == count ? 2 : 1;
}

bool CheckSpaceOnInstall(const ComponentsContext& run, Hwnd dialog, InstallSelection* record) {
  if (!record) return true;
  std::int64_t sum = SelectedBytes(run, run.ui.ui.ControlOf(dialog, ComponentsIds::kList), *record);
  // Exactly enough space also asks, as nothing would remain. A drive whose free space could not be
  // read has 0 available, so it asks even with nothing selected.
  if (record->availableBytes - sum <= 0 && !ConfirmLowSpace(run, dialog)) return false;
  // From here on the field holds the total with the chosen components. It is stored only on the
  // path that closes the dialog, because another `UpdateSelection` would add the selected lines a
  // second time.
  record->neededBytes = sum;
  return true;
}

int ConfirmLowSpace(const ComponentsContext& run, Hwnd dialog) {
  MessageBoxRequest box;
  box.caption = CutToBuffer(StringOrEmpty(kStringInstallation), kCaptionBytes);
  box.text = CutToBuffer(StringOrEmpty(kStringLowSpace), kMessageTextBytes);
  box.buttons = MessageButtons::kYesNo;
  box.icon = MessageIcon::kQuestion;
  box.textId = kStringLowSpace;
  // Any answer other than Yes counts as no, and puts the focus back on the Install button.
  if (run.ui.ui.MessageBox(dialog, box) == MBID_YES) return 1;
  if (Hwnd install = run.ui.ui.ControlOf(dialog, ComponentsIds::kInstall))
    run.ui.ui.SetFocus(install);
  return 0;
}

// Paints the name on the left and the size at the right edge, then shows the item's description.
// Since WM_DRAWITEM gets here only when an item's selection changed, the description follows the
// line last touched. Without a painter only the description is updated.
void DrawComponentItem(const ComponentsContext& run, Hwnd dialog, const OwnerItem& item,
                       const InstallSelection& record) {
  WindowSystem& ui = run.ui.ui;
  if (Painter* painter = item.painter) {
    Color fg = ui.SystemColor(item.selected ? SysColor::kHiliteForeground : SysColor::kWindowText);
    Color bg = ui.SystemColor(item.selected ? SysColor::kHiliteBackground : SysColor::kWindow);
    std::string text = CutToBuffer(ui.ListItemText(item.list, item.index), kLineTextBytes);
    std::string size = std::to_string(item.handle / 1024) + "K";
    // Leaves 2 units free after the size: with a right edge of 200 and a size 30 wide, the split
    // is at 168 and the size ends at 198. The two rectangles meet at the split, so erasing both
    // covers the whole line.
    int split = item.rect.right - painter->MeasureText(size).cx - 2;
    unsigned flags = DT_LEFT | DT_VCENTER | DT_ERASERECT;
    painter->DrawText(text, Rect{item.rect.left, item.rect.bottom, split, item.rect.top}, fg, bg,
                      flags);
    painter->DrawText(size, Rect{split, item.rect.bottom, item.rect.right, item.rect.top}, fg,
                      bg, flags);
  }
  ShowComponentDescription(run, dialog, record, item.index);
}

void ShowComponentDescription(const ComponentsContext& run, Hwnd dialog,
                              const InstallSelection& record, int position) {
  std::string description;
  if (position >= 0 && position < kMaxComponents && record.componentList[position] != -1 &&
      run.script) {
    std::span<const FileEntry> entries = run.script->FileEntries();
    int index = record.componentList[position];
    if (index >= 0 && static_cast<std::size_t>(index) < entries.size()) {
      description = run.script->GetPoolString(entries[index].description);
    }
  }
  // Set even when no entry was found, so an invalid position clears the previous description.
  run.ui.ui.SetWindowText(run.ui.ui.ControlOf(dialog, ComponentsIds::kDescription), description);
}

namespace {

// The lines the command line's components choose from the dialog's lines
// (those of `record`); false, with the run's refusal set, when it names a
// component the dialog does not show.
bool ChooseGivenLines(const ComponentsContext& run, const InstallSelection& record,
                      std::vector<bool>* given) {
  if (!run.script) return true;
  std::vector<std::string> lines;
  std::span<const FileEntry> entries = run.script->FileEntries();
  for (int pos = 0; pos < kMaxComponents && record.componentList[pos] != -1; ++pos) {
    const int index = record.componentList[pos];
    // Skips the same positions as `FillComponentList`, so that element i of `given` refers to line
    // i of the list.
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) continue;
    lines.push_back(run.script->GetPoolString(entries[index].component));
  }
  const Problem chosen = ChooseGivenComponents(*run.answers.components, lines, given);
  if (chosen.ok()) return true;
  run.answers.refused = run.ui.codePage->ToUtf8("--components '" + *run.answers.components +
                                                "': " + chosen.message());
  // The refusal ends the run without a dialog in which an exit could be confirmed, so it is marked
  // as confirmed here.
  run.exit.confirmed = true;
  return false;
}

}  // namespace

// Checks the command line's components ahead of the dialog. It prepares a scratch record,
// discarded on return, to get the same lines the dialog would show. Returns 0 only when the names
// are refused.
int CheckGivenComponents(const ComponentsContext& run) {
  if (!run.answers.components) return 1;
  auto record = std::make_unique<InstallSelection>();
  if (!PrepareSelection(run.script, run.host, record.get())) return 1;
  std::vector<bool> given;
  return ChooseGivenLines(run, *record, &given) ? 1 : 0;
}

// Expects a record already filled by `PrepareSelection`. Returns 1 only when the dialog closed
// through Install; a missing template, refused names and leaving the dialog all give 0. On success
// `record` holds the chosen lines and the total bytes.
int RunComponentsPhase(const ComponentsContext& run, InstallSelection& record) {
  const DialogTemplate* tmpl = FindDialogTemplate(ComponentsIds::kDialog);
  if (!tmpl) return 0;
  std::vector<bool> given;
  if (run.answers.components && !ChooseGivenLines(run, record, &given)) return 0;
  ComponentsDialog proc(run, run.answers.components ? &given : nullptr);
  int result = run.ui.ui.RunDialog(run.ui.owner, *tmpl, proc, &record);
  if (result == 1 && run.script) {
    // The chosen components by name, as the dialog showed them.
    RunEvent answer;
    answer.kind = RunEvent::Kind::kAnswer;
    answer.subject = "components";
    std::span<const FileEntry> entries = run.script->FileEntries();
    for (int pos = 0; pos < kMaxComponents && record.componentList[pos] != -1; ++pos) {
      const int index = record.componentList[pos];
      if (record.chosen[pos] == 0 || index < 0 ||
          static_cast<std::size_t>(index) >= entries.size())
        continue;
      if (!answer.text.empty()) answer.text += ", ";
      answer.text += run.script->GetPoolString(entries[index].component);
    }
    // Installing with no optional component is a valid answer, so it is reported by a word rather
    // than as an empty text.
    if (answer.text.empty()) answer.text = "none";
    answer.by = proc.by();
    if (run.report) run.report->Report(answer);
  }
  run.shownSelection = nullptr;
  return result == 1 ? 1 : 0;
}

}  // namespace varno
