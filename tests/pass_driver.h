// Answers dopkod's prompts in a pseudo-terminal: one pass typed up to its closing prompt, and
// the next pass begun. Shared by the end-to-end tests and the benchmark, so both drive the
// program the same way; it reports what it waited for in vain and asserts nothing itself.
#pragma once

#include <string>

#include "files.h"
#include "pty_harness.h"

namespace testing_support {

// The prompts as the screen shows them, from the golden prompts file.
inline const std::string kFirstPrompt = PromptRow("first");
inline const std::string kSecondPrompt = PromptRow("second");
inline const std::string kSaveQuestion = PromptRow("save");
inline const std::string kNamePrompt = PromptRow("name");
inline const std::string kClosing = PromptRow("closing");

// Waits for `prompt` on the screen, then types `line` and Enter; false when it did not come.
inline bool AnswerPrompt(PtyRun& run, const std::string& prompt, const std::string& line,
                         double seconds = 10) {
  if (!run.WaitForText(prompt, seconds)) return false;
  run.Type(line + "\r");
  return true;
}

// Answers one pass up to its closing prompt (the name prompt only when `save` begins with 1);
// returns the text that did not come in time, or an empty text when the closing prompt did.
inline std::string DrivePass(PtyRun& run, const std::string& positives,
                             const std::string& negatives, const std::string& save,
                             const std::string& name = "", double seconds = 10) {
  if (!AnswerPrompt(run, kFirstPrompt, positives, seconds)) return kFirstPrompt;
  if (!AnswerPrompt(run, kSecondPrompt, negatives, seconds)) return kSecondPrompt;
  if (!AnswerPrompt(run, kSaveQuestion, save, seconds)) return kSaveQuestion;
  if (save.starts_with("1") && !AnswerPrompt(run, kNamePrompt, name, seconds)) return kNamePrompt;
  if (!run.WaitForText(kClosing, seconds)) return kClosing;
  return "";
}

// At the first prompt types `enters` Enters, which scroll the screen before the first answer,
// and at once 5 7; then -5 -7, and `save` typed as it stands, up to the closing prompt. Returns
// the text that did not come in time, or an empty text when the closing prompt did.
inline std::string DriveScrollingPass(PtyRun& run, int enters, const std::string& save,
                                      double seconds = 10) {
  if (!run.WaitForText(kFirstPrompt, seconds)) return kFirstPrompt;
  for (int i = 0; i < enters; ++i) run.Type("\r");
  run.Type("5 7\r");
  if (!AnswerPrompt(run, kSecondPrompt, "-5 -7", seconds)) return kSecondPrompt;
  if (!AnswerPrompt(run, kSaveQuestion, save, seconds)) return kSaveQuestion;
  if (!run.WaitForText(kClosing, seconds)) return kClosing;
  return "";
}

// Enter at the closing prompt; true when the next pass's cleared screen shows its first prompt.
inline bool BeginNextPass(PtyRun& run, double seconds = 10) {
  run.Type("\r");
  return run.WaitFor(
      [&](const VirtualTerminal& t) {
        return run.RowWith(kClosing) == 0 && t.Row(1) == kFirstPrompt;
      },
      seconds);
}

}  // namespace testing_support
