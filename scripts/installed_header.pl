#!/usr/bin/env perl
# A public header as it is installed: what a caller reads and compiles, with
# none of the build's own machinery.
#   installed_header.pl IN OUT
# - A family's X-list of entries (#define SP_..._ENTRIES(X) with its rows)
#   becomes the plain declarations it stands for, each under the comment of
#   its rows, and its SP_DECLARE_ENTRIES line goes.
# - Sections for variant sources (#ifdef SP_SET_INDEX up to its #else or
#   #endif) go: a caller never defines SP_SET_INDEX.
# - The includes of the machinery those needed (entries.h, set_list.h) go.
# Anything else is copied as it is. The declarations are the very ones the
# library is built with, so the symbols they name do not change.
use strict;
use warnings;

my ($in, $out) = @ARGV;
die "usage: $0 IN OUT\n" unless defined $out;
open(my $fh, '<', $in) or die "$in: $!\n";
my @lines = <$fh>;
close $fh;

my $MACHINERY = qr{^\s*#\s*include\s+"primitives/frame/(?:entries|set_list)\.h"};

# Drops the sections for variant sources, keeping their #else branches.
sub outside_set_sections {
  my (@in) = @_;
  my @kept;
  my ($depth, $skipDepth) = (0, -1);
  for my $line (@in) {
    if ($line =~ /^\s*#\s*if/) {
      ++$depth;
      if ($skipDepth < 0 && $line =~ /^\s*#\s*(?:ifdef\s+SP_SET_INDEX\b|if\s+defined\s*\(?\s*SP_SET_INDEX\b)/) {
        $skipDepth = $depth;
        next;
      }
    } elsif ($line =~ /^\s*#\s*(?:else|elif)\b/ && $skipDepth == $depth) {
      $skipDepth = -1;
      next;
    } elsif ($line =~ /^\s*#\s*endif\b/) {
      my $ends = $skipDepth == $depth;
      --$depth;
      if ($ends) { $skipDepth = -1; next; }
    }
    push @kept, $line if $skipDepth < 0;
  }
  return @kept;
}

# The text inside the parentheses that open at $pos of $text, and the
# position after the closing one.
sub balanced {
  my ($text, $pos) = @_;
  my $depth = 0;
  for (my $i = $pos; $i < length $text; ++$i) {
    my $c = substr($text, $i, 1);
    ++$depth if $c eq '(';
    if ($c eq ')' && --$depth == 0) { return (substr($text, $pos + 1, $i - $pos - 1), $i + 1); }
  }
  die "$in: unbalanced parentheses in an entry list\n";
}

# Splits at the commas outside parentheses.
sub top_level_fields {
  my ($text) = @_;
  my @fields;
  my ($depth, $field) = (0, '');
  for my $c (split //, $text) {
    if ($c eq ',' && $depth == 0) { push @fields, $field; $field = ''; next; }
    ++$depth if $c eq '(';
    --$depth if $c eq ')';
    $field .= $c;
  }
  push @fields, $field;
  s/^\s+|\s+$//g for @fields;
  return @fields;
}

# The declarations of one list's body: its comments as line comments, each
# row X(ret, name, (params), (args)) as `ret name(params);`.
sub declarations {
  my ($body) = @_;
  my $text = '';
  my $pos = 0;
  while ($pos < length $body) {
    my $rest = substr($body, $pos);
    if ($rest =~ /^\s+/) { $pos += length $&; next; }
    if ($rest =~ m{^/\*(.*?)\*/}s) {
      my ($comment, $length) = ($1, length $&);
      $comment =~ s/^\s+|\s+$//g;
      $text .= "// $_\n" for split /\s*\n\s*/, $comment;
      $pos += $length;
      next;
    }
    die "$in: an entry list holds something other than rows and comments: " . substr($rest, 0, 40) . "\n"
      unless $rest =~ /^X\s*\(/;
    my ($row, $after) = balanced($body, $pos + index($rest, '('));
    my @fields = top_level_fields($row);
    die "$in: a row without four fields: X($row)\n" unless @fields == 4;
    my ($ret, $name, $params) = @fields;
    $params =~ s/\s+/ /g;
    $text .= "$ret $name$params;\n";
    $pos = $after;
  }
  return $text;
}

my @kept = outside_set_sections(@lines);
my %lists;
my $result = '';
for (my $i = 0; $i < @kept; ++$i) {
  my $line = $kept[$i];
  next if $line =~ $MACHINERY;
  next if $line =~ m{^// X\(return type, name, parameters, arguments\): see primitives/frame/entries\.h\.};
  if ($line =~ /^\s*#\s*define\s+(SP_\w+_ENTRIES)\(X\)/) {
    my $name = $1;
    my $body = $line;
    while ($body =~ /\\\s*$/ && $i + 1 < @kept) { $body .= $kept[++$i]; }
    $body =~ s/^\s*#\s*define\s+\w+\(X\)//;
    $body =~ s/\\\s*\n/\n/g;
    $lists{$name} = declarations($body);
    next;
  }
  if ($line =~ /^\s*SP_DECLARE_ENTRIES\((SP_\w+_ENTRIES)\)\s*$/) {
    die "$in: $1 is declared before it is listed\n" unless exists $lists{$1};
    $result .= $lists{$1};
    next;
  }
  $result .= $line;
}
die "$in: an SP_ name is left for the caller: $1\n" if $result =~ /^(?!\s*\/\/).*\b(SP_[A-Z]\w*)/m;
# Blank lines that dropped lines leave twice.
$result =~ s/\n{3,}/\n\n/g;
open(my $o, '>', "$out.tmp") or die "$out: $!\n";
print $o $result;
close $o;
rename("$out.tmp", $out) or die "$out: $!\n";
