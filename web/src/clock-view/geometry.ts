// The dial's geometry in its own 480 by 480 view box: the day runs clockwise from midnight at
// the top, so 06:00 is on the right, 12:00 at the bottom and 18:00 on the left.
export const dialCentre = 240;
export const minutesPerDay = 1440;

export function dialPoint(minutes: number, radius: number): [number, number] {
  const angle = (minutes / minutesPerDay) * 2 * Math.PI - Math.PI / 2;
  return [dialCentre + Math.cos(angle) * radius, dialCentre + Math.sin(angle) * radius];
}

// Eating minutes from start to end; an end before the start runs over midnight.
export function arcMinutes(startMinutes: number, endMinutes: number): number {
  return (endMinutes - startMinutes + minutesPerDay) % minutesPerDay;
}

// A clockwise arc; the long way round only for more than half the day, so exactly 12 hours
// takes the short flag (both halves are the same length, the sweep picks the side).
export function arcPath(startMinutes: number, durationMinutes: number, radius: number): string {
  const [x1, y1] = dialPoint(startMinutes, radius);
  const [x2, y2] = dialPoint(startMinutes + durationMinutes, radius);
  const largeArc = durationMinutes > minutesPerDay / 2 ? 1 : 0;
  return ["M", x1, y1, `A ${radius} ${radius} 0`, largeArc, "1", x2, y2].join(" ");
}
