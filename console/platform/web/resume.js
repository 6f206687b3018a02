// Part of the program's module (its glue runs this in its own scope): resumes the program's
// stack, set aside while it waited for the page, with the value the page gave. The program's
// end comes as the run-time library's exit thrown through the resumed stack: it stops here,
// where nothing is left to run, rather than as an error the browser reports.
function ResumeAfterPage(wakeUp, value) {
  try {
    wakeUp(value);
  } catch (error) {
    if (!(error instanceof ExitStatus)) throw error;
  }
}
