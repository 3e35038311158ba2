// Character error rate of a recognised text against the known one.

// Whitespace runs count as one space: layout is not what is measured.
export const flat = (text) => text.replace(/\s+/g, " ").trim();

export function editDistance(a, b) {
  let previous = Array.from({ length: b.length + 1 }, (unused, index) => index);
  for (let i = 1; i <= a.length; i += 1) {
    const current = [i];
    for (let j = 1; j <= b.length; j += 1) {
      current[j] = Math.min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
    }
    previous = current;
  }
  return previous[b.length];
}

export function characterErrorRate(text, referenceText) {
  const reference = flat(referenceText);
  return editDistance(flat(text), reference) / reference.length;
}
