// The page's one duration formatter: whole hours and minutes, fractions of a minute dropped.
export function formatMinutes(minutes: number): string {
  const hours = Math.floor(minutes / 60);
  const rest = Math.floor(minutes % 60);
  const parts: string[] = [];
  if (hours !== 0) parts.push(`${hours}h`);
  if (rest !== 0) parts.push(`${rest}m`);
  return parts.length === 0 ? "0m" : parts.join(" ");
}
