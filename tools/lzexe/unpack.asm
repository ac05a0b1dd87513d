; The decompressor that lzexe.exe puts in front of a packed program.
;
; Loaded as an EXE image at the load segment L (CS = L, IP = 0): this code
; with its parameters and the original relocations (the head), then the
; packed data. The head moves to L + head_rel, past the end of the
; unpacked image, and the data to L + bits_rel, just below the head; the
; packer puts the data as low as it can, so that unpacking upward from L
; never overwrites a byte of it still to be read, yet asks for no more
; memory than the unpacked image, the head and the stack segment take.
; The stack segment above the head holds the working data, the
; probabilities and the stack (the header says so, and the minimum
; allocation makes the memory exist). Then it unpacks the image to
; L:0000, applies the original relocations, and starts the program with
; the registers DOS gave, at its own CS:IP with its own SS:SP.
;
; Packed data: one row of bytes, of two kinds, each where the decoder
; first needs it: bytes of a binary range coder, whose decisions are bits
; with adaptive probabilities, and bytes of plain bits. packed_model.h in
; the packer says which decisions come in which order and context,
; range_coder.h how they are coded. In short: per step "copy or literal";
; a literal's eight bits, in the context of the class of the byte before,
; and right after a copy first in that of the byte the last distance
; points at; a copy repeats one of the last two distances or has a new
; one; then its length, then a new one's distance (in records of 80 bytes
; or not, a slot, plain bits). A new distance of 1 MB ends the data.
;
; Registers while unpacking: DS:SI the next byte of the data, ES the
; image's segment, SS the stack segment (BP = 0 its start), CL = 5 (how fast
; a probability moves); DI the probabilities in use while deciding.

        cpu 8086
        org 0

; The stack segment. Working data first, in the order the code sets it
; up, at BP = 0 while unpacking.
RANGE   equ 0                           ; dd, the range coder's range
CODE    equ 4                           ; dd, its code
OUTPTR  equ 8                           ; the offset in ES of the next byte of the image
REP0    equ 10                          ; dd, the last distance
REP1    equ 14                          ; dd, the one before
STATE   equ 18                          ; 0 after a literal, 2 after a copy
PREV    equ 20                          ; the byte before, a word
PLAIN   equ 22                          ; plain bits left, then a 1 bit
MATCH   equ 24                          ; the byte the last distance points at
RECS    equ 26                          ; twice the slot code's 2^bits: 64 in records
; The probabilities, words: one for each decision in each of its contexts.
MODEL   equ 28
ISMATCH equ MODEL                       ; [state]
ISREP   equ ISMATCH + 2*2               ; [state]
PICK    equ ISREP + 2*2                 ; [state]
LIT     equ PICK + 2*2                  ; literals' top bits: [class][32]
LOWBITS equ LIT + 2*7*32                ; their last three: [224]
MATCHED equ LOWBITS + 2*224             ; after a copy: [the byte's bit][32]
SHORTLEN equ MATCHED + 2*2*32           ; [new copies, repeats][16]
LONGLEN equ SHORTLEN + 2*2*16           ; [128]
LONGLAST equ LONGLEN + 2*128            ; the last bit of long lengths
RECORDS equ LONGLAST + 2                ; [length context]
SLOT    equ RECORDS + 2*4               ; [length context][64]
RSLOT   equ SLOT + 2*4*64               ; in records: [32]
MODEL_END equ RSLOT + 2*32
STACK   equ (MODEL_END + 1024 + 15) & ~15  ; top of the stack (SP at entry):
                                        ; room for the interrupts of resident programs

start:  jmp short entry
        nop

; --- parameters, filled in by the packer ---------------------------------
magic           db 'KVL3'
head_paras      dw 0            ; paragraphs of this code and the relocations
head_rel        dw 0            ; where they go, relative to L
bits_paras      dw 0            ; paragraphs of the packed data
bits_rel        dw 0            ; where it goes, relative to L
reloc_count     dw 0
reloc_table     dw 0            ; offset in this segment of off:seg pairs
orig_ip         dw 0            ; the program's entry, relative to L
orig_cs         dw 0
orig_ss         dw 0
orig_sp         dw 0
stack_bytes     dw STACK        ; read by the packer: the stack segment's size
; --- working data in the code ---------------------------------------------
load_seg        dw 0
; The classes of the bytes before a literal: from 128 on 5, else 6 for
; every byte not named. Ranges as first byte, count, 32 x class; then
; single bytes of class 4.
ranges          db ' ', 1, 32*0,  'a', 26, 32*1,  'A', 26, 32*2,  '0', 10, 32*3
singles         db '.,;:!?'
singles_end:

; What runs from here until the probabilities are set up runs once: the
; 128 bytes from entry on then hold the class of each byte below 128,
; times 32.
CLASSES equ entry

entry:  push ax                         ; the registers DOS gave
        push bx
        push cx
        push dx
        push si
        push di
        push bp
        push ds
        push es
        cld
        mov ax, cs
        mov [cs:load_seg], ax
        ; The head goes up first: its new place lies above everything
        ; loaded, so the two do not overlap. It takes less than 64 KB.
        mov ds, ax
        add ax, [cs:head_rel]
        mov es, ax
        mov cx, [cs:head_paras]
        shl cx, 1
        shl cx, 1
        shl cx, 1                       ; words
        xor si, si
        xor di, di
        rep movsw
        push es
        mov ax, moved
        push ax
        retf

moved:  ; CS is the moved head now. The data goes up to bits_rel, which may
        ; overlap where it lies: so it moves from its top down.
        mov dx, [cs:load_seg]
        mov ax, dx
        add dx, [cs:head_paras]         ; source paragraph
        add ax, [cs:bits_rel]           ; destination paragraph
        push ax                         ; (the data's paragraph)
        mov bx, [cs:bits_paras]
        add dx, bx                      ; just past the source
        add ax, bx                      ; just past the destination
        std
.down:  mov cx, 0x800
        cmp bx, cx
        jae short .piece
        mov cx, bx
.piece: sub bx, cx
        sub dx, cx
        sub ax, cx
        mov ds, dx
        mov es, ax
        shl cx, 1
        shl cx, 1
        shl cx, 1                       ; words
        mov si, cx
        shl si, 1
        dec si
        dec si                          ; the last word of the piece
        mov di, si
        rep movsw
        or bx, bx
        jnz .down
        cld
        ; the working data and the probabilities
        push ss
        pop es
        xor di, di
        mov bp, di
        mov ax, 0xFFFF
        stosw                           ; RANGE: all of it
        stosw
        stosw                           ; CODE: filled below
        stosw
        inc ax
        stosw                           ; OUTPTR: 0
        inc ax
        stosw                           ; REP0, REP1: 1
        dec ax
        stosw
        inc ax
        stosw
        dec ax
        mov cx, (MODEL - REP1 - 2) / 2  ; STATE, PREV, PLAIN (no bits left), ...
        rep stosw
        mov ah, 0x80                    ; every probability one half
        mov cx, (MODEL_END - MODEL) / 2
        rep stosw
        jmp short classes
        times -(($ - entry) < 128) db 0  ; (the table fits here)

classes:
        push cs
        pop es
        mov di, CLASSES
        mov al, 32*6
        mov cx, 128
        rep stosb
        mov si, ranges
.range: mov bl, [cs:si]
        mov cl, [cs:si+1]
        mov al, [cs:si+2]
        xor bh, bh
.fill:  mov [cs:bx+CLASSES], al
        inc bl
        loop .fill
        add si, 3
        cmp si, singles
        jb .range
.single: mov bl, [cs:si]
        mov byte [cs:bx+CLASSES], 32*4
        inc si
        cmp si, singles_end
        jb .single
        pop ds
        xor si, si
        lodsw                           ; the code: the data's first four bytes
        xchg al, ah
        mov [bp+CODE+2], ax
        lodsw
        xchg al, ah
        mov [bp+CODE], ax
        mov es, [cs:load_seg]
        mov cl, 5

; --- the steps ------------------------------------------------------------
step:   mov di, [bp+STATE]
        mov bx, ISMATCH
        call bit
        jc copy
        ; a literal: its top five bits in its class's code, the last three
        ; in one for all
        mov bx, [bp+PREV]
        mov ax, 32*5                    ; from 128 on
        or bl, bl
        js .high
        mov al, [cs:bx+CLASSES]
.high:  add ax, ax
        add ax, LIT
        xchg di, ax
        mov bx, 2                       ; node 1
        or ax, ax
        jnz .matched
        mov ch, 5
        call decide
        jmp short .low
.matched:
        ; right after a copy: while they agree with those of the byte the
        ; last distance points at, the top bits in that byte's context
        push di
        call last_back
        push ds
        mov ds, ax
        mov bx, dx
        mov al, [bx]
        pop ds
        mov [bp+MATCH], al
        pop di
        mov bx, 2
.match: push di
        mov di, MATCHED
        shl byte [bp+MATCH], 1
        jnc .zero
        mov di, MATCHED + 2*32
        call bit
        pop di
        jnc .rest                       ; 0 where the byte has 1: no longer
        jmp short .agree
.zero:  call bit
        pop di
        jc .rest
.agree: cmp bl, 2*32
        jb .match
        jmp short .low
.top:   call bit
.rest:  cmp bl, 2*32
        jb .top
.low:   mov di, LOWBITS - 2*32
        mov ch, 3
        call decide
.done:  shr bx, 1
        mov al, bl
        mov di, [bp+OUTPTR]
        stosb
        mov [bp+PREV], al
        mov byte [bp+STATE], 0
        jmp next

copy:   mov byte [bp+STATE], 2          ; (DI keeps the state before)
        mov bx, ISREP
        call bit
        jc repeat
        ; a new distance, after its length
        mov di, SHORTLEN
        call length
        push bx                         ; the length
        cmp bx, 5
        jb .ctx
        mov bx, 5
.ctx:   dec bx
        dec bx                          ; the length's context
        add bx, bx
        mov di, bx
        push di
        mov bx, RECORDS
        call bit
        pop di
        mov ax, 2*64
        mov cl, 6                       ; six bits of slot, 64 x 2 x context
        jnc .slots
        shr ax, 1
        dec cx                          ; in records five, one code
        mov di, RSLOT
        jmp short .slot
.slots: shl di, cl
        add di, SLOT
.slot:  mov [bp+RECS], ax
        mov ch, cl
        mov cl, 5
        mov bx, 2
        call decide
        sub bx, [bp+RECS]
        shr bx, 1                       ; the slot
        mov ax, bx
        xor dx, dx
        cmp bl, 2
        jb .value                       ; slots 0 and 1: v itself
        and al, 1
        or al, 2                        ; v's top bits, then e plain bits:
        shr bx, 1                       ; the top e % 8 one by one, then
        dec bx                          ; whole bytes
        jz .value
        mov di, bx
        mov cx, bx
        and cx, 7
        mov bx, ax
        jcxz .bytes
.bits:  shl word [bp+PLAIN], 1
        jnz .have
        lodsb                           ; a new byte of plain bits
        mov ah, al
        mov al, 0x80
        shl ax, 1                       ; (the 1 bit marks their end)
        mov [bp+PLAIN], ax
.have:  rcl bx, 1
        rcl dx, 1
        loop .bits
.bytes: mov cx, di
        shr cx, 1
        shr cx, 1
        shr cx, 1
        jz .done
.byte:  mov dh, dl
        mov dl, bh
        mov bh, bl
        lodsb
        mov bl, al
        loop .byte
.done:  mov cl, 5
        mov ax, bx
.value: ; dx:ax = v
        cmp byte [bp+RECS], 2*64
        jne .records
        add ax, 1
        adc dx, 0
        jmp short .both
.records:
        inc ax                          ; (v + 1) x 80
        mov bx, 80
        mul bx
.both:  pop cx                          ; the length
        cmp dx, 0x10
        jb .new
        jmp unpacked                    ; 1 MB: the end
.new:   mov bx, [bp+REP0]               ; the new distance goes to the front
        mov [bp+REP1], bx
        mov bx, [bp+REP0+2]
        mov [bp+REP1+2], bx
        mov [bp+REP0], ax
        mov [bp+REP0+2], dx
        jmp short copy_bytes

repeat: mov bx, PICK                    ; the last distance (0) or the one before
        call bit
        jnc .last
        mov ax, [bp+REP1]
        xchg ax, [bp+REP0]
        mov [bp+REP1], ax
        mov ax, [bp+REP1+2]
        xchg ax, [bp+REP0+2]
        mov [bp+REP1+2], ax
.last:  mov di, SHORTLEN + 2*16
        call length
        mov cx, bx

copy_bytes:                             ; cx bytes from the last distance back
        call last_back
        push ds
        push si
        mov ds, ax
        mov si, dx
        rep movsb                       ; byte by byte: overlaps repeat
        pop si
        pop ds
        mov al, [es:di-1]
        mov [bp+PREV], al
        mov cl, 5
next:   mov [bp+OUTPTR], di
        ; The offsets of the data and the image stay below 8000h: no copy
        ; of up to 272 bytes to ES:DI crosses a segment's end, nor does a
        ; step read past the data's.
        mov ax, di
        or ax, si
        js .norm
        jmp step
.norm:  mov ax, si                      ; DS:SI and ES:DI with offsets below 16
        and si, 15
        mov cl, 4
        shr ax, cl
        mov dx, ds
        add dx, ax
        mov ds, dx
        mov ax, di
        and di, 15
        shr ax, cl
        mov dx, es
        add dx, ax
        mov es, dx
        mov [bp+OUTPTR], di
        mov cl, 5
        jmp step

; -> ax:dx = the byte the last distance points back at from ES:[OUTPTR],
; at its own paragraph and an offset below 16 (no segment arithmetic wraps
; below the image); DI = OUTPTR.
last_back:
        mov di, [bp+OUTPTR]
        mov ax, [bp+REP0]
        mov dx, [bp+REP0+2]
        mov bx, 16
        div bx                          ; ax paragraphs and dx bytes back
        mov bx, di
        push cx
        mov cl, 4
        shr bx, cl
        pop cx
        sub bx, ax
        mov ax, es
        add ax, bx
        mov bx, di
        and bx, 15
        sub bx, dx
        jnc .same
        add bx, 16                      ; one paragraph more
        dec ax
.same:  mov dx, bx
        ret

; di = the short lengths of new copies or of repeats -> bx = the length:
; 2-16 in four bits, else 17 and seven bits more and a last one
length: mov bx, 2
        mov ch, 4
        call decide
        sub bx, 2 * (16 - 2)
        cmp bx, 2 * 17
        jb .half
        mov di, LONGLEN
        mov bx, 2
        mov ch, 7
        call decide
        mov di, LONGLAST
        sub di, bx
        call bit
        sub bx, 4*128 - 2*17
.half:  shr bx, 1
        ret

; One decision, node bx at SS:bx+di -> CF = the bit; bx = 2 x (bx + the
; bit). decide: ch decisions, each at the node the one before leaves.
bit:    mov ch, 1
decide: cmp byte [bp+RANGE+3], 0
        jne .go
        mov ax, [bp+RANGE+1]            ; the range and the code a byte on
        mov [bp+RANGE+2], ax
        mov ah, [bp+RANGE]
        mov al, 0
        mov [bp+RANGE], ax
        mov ax, [bp+CODE+1]
        mov [bp+CODE+2], ax
        lodsb
        mov ah, [bp+CODE]
        mov [bp+CODE], ax
        jmp short decide
.go:    mov ax, [bp+RANGE+2]
        mul word [ss:bx+di]             ; dx:ax = the 0 bit's share
        cmp [bp+CODE+2], dx
        jne .cmp
        cmp [bp+CODE], ax
.cmp:   jb .zero
        sub [bp+CODE], ax
        sbb [bp+CODE+2], dx
        sub [bp+RANGE], ax
        sbb [bp+RANGE+2], dx
        mov ax, [ss:bx+di]
        shr ax, cl
        sub [ss:bx+di], ax
        inc bx
        add bx, bx
        dec ch
        jnz decide
        stc
        ret
.zero:  mov [bp+RANGE], ax
        mov [bp+RANGE+2], dx
        mov ax, [ss:bx+di]
        neg ax
        shr ax, cl
        add [ss:bx+di], ax
        add bx, bx                      ; CF = 0
        dec ch
        jnz decide
        ret

unpacked:
        ; the original relocations: segment words get L added
        mov dx, [cs:load_seg]
        mov cx, [cs:reloc_count]
        mov si, [cs:reloc_table]
.reloc: jcxz .start
        mov ax, [cs:si+2]
        add ax, dx
        mov es, ax
        mov bx, [cs:si]
        add [es:bx], dx
        add si, 4
        dec cx
        jmp short .reloc
.start: add [cs:orig_cs], dx
        add [cs:orig_ss], dx
        pop es
        pop ds
        pop bp
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        cli
        mov ss, [cs:orig_ss]
        mov sp, [cs:orig_sp]
        sti                             ; takes effect after the jump
        jmp far [cs:orig_ip]

relocations:    ; the original relocation table follows
