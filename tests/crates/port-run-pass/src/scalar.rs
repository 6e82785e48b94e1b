//! The reference: plain iterator code, obviously right.

pub fn find(needle: u8, hay: &[u8]) -> Option<usize> {
    hay.iter().position(|&b| b == needle)
}

pub fn rfind(needle: u8, hay: &[u8]) -> Option<usize> {
    hay.iter().rposition(|&b| b == needle)
}

pub fn count(needle: u8, hay: &[u8]) -> usize {
    hay.iter().filter(|&&b| b == needle).count()
}

pub fn find2(n1: u8, n2: u8, hay: &[u8]) -> Option<usize> {
    hay.iter().position(|&b| b == n1 || b == n2)
}
