// Follows a tool page's back link with a real click (browsers ask only on a
// page the person has used): true when the page asked first (the question
// is answered "stay"), false when it went on to the reader.
export async function leavingAsks(page, { toolPath, link }) {
  const asked = page
    .waitForEvent("dialog", { timeout: 10000 })
    .then(async (dialog) => {
      await dialog.dismiss();
      return dialog.type() === "beforeunload";
    })
    .catch(() => false);
  // Staying cancels the navigation this waits for.
  const left = page
    .waitForURL((url) => !url.pathname.includes(toolPath), { timeout: 10000 })
    .then(() => false)
    .catch(() => asked);
  await page.click(link);
  return Promise.race([asked, left]);
}
