// A generated record is a list of members in stored order, so that the writer
// can keep each file's member order exactly and leave a member out entirely.

export type MemberValue = string | number | null;
export type Member = readonly [name: string, value: MemberValue];
export type GenRecord = Member[];
